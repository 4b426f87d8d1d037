#include "agent/llm/web_sources_in.h"

#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

// The source an object stands for, if it is one of the known shapes of a result or citation.
std::optional<WebSource> sourceOf(const Json &object) {
    const auto type = textAt(object, "type");
    if (type && (*type == QLatin1String("web_search_result") || *type == QLatin1String("web_search_result_location"))) {
        if (auto url = textAt(object, "url"))
            return WebSource{*url, textAt(object, "title"), *type == QLatin1String("web_search_result_location")};
    }
    if (type && *type == QLatin1String("url_citation")) {
        if (const Json *inner = objectAt(object, "url_citation")) {
            if (auto url = textAt(*inner, "url"))
                return WebSource{*url, textAt(*inner, "title"), true};
        }
        if (auto url = textAt(object, "url"))
            return WebSource{*url, textAt(object, "title"), true};
    }
    if (const Json *web = objectAt(object, "web")) {
        if (auto uri = textAt(*web, "uri"))
            return WebSource{*uri, textAt(*web, "title"), true};
    }
    return std::nullopt;
}

void walk(const Json &value, std::vector<WebSource> &found) {
    if (value.is_object()) {
        if (auto source = sourceOf(value)) {
            found.push_back(*source);
            return;
        }
        for (const auto &item : value.items())
            walk(item.value(), found);
    } else if (value.is_array()) {
        for (const Json &element : value)
            walk(element, found);
    }
}

}  // namespace

std::vector<WebSource> webSourcesIn(const Json &value) {
    std::vector<WebSource> found;
    walk(value, found);
    // Merging into nothing keeps one source per url with its first title, cited when any is.
    return WebSource::merge({}, found);
}

}  // namespace pelto::llm
