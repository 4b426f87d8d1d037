/*
 * Searches a JSON value of any nesting for web sources. The walk collects them depth first, asking
 * sourceOf at each object whether it has a known shape, and merged then folds repeated URLs
 * together. Objects without a usable URL are not sources themselves, but their contents are still
 * searched.
 */
#include "agent/llm/found_web_source.h"

#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

// The source an object stands for, if it is one of the known shapes of a result or citation.
std::optional<FoundWebSource> sourceOf(const Json &object) {
    const auto type = textAt(object, "type");
    // Both types carry the same fields, but only the location form marks the page as cited.
    if (type && (*type == QLatin1String("web_search_result") || *type == QLatin1String("web_search_result_location"))) {
        if (auto url = textAt(object, "url"))
            return FoundWebSource{*url, textAt(object, "title"), *type == QLatin1String("web_search_result_location")};
    }
    if (type && *type == QLatin1String("url_citation")) {
        // The citation's fields may sit in a nested object or directly on this one; the nested URL
        // is preferred.
        if (const Json *inner = objectAt(object, "url_citation")) {
            if (auto url = textAt(*inner, "url"))
                return FoundWebSource{*url, textAt(*inner, "title"), true};
        }
        if (auto url = textAt(object, "url"))
            return FoundWebSource{*url, textAt(object, "title"), true};
    }
    if (const Json *web = objectAt(object, "web")) {
        if (auto uri = textAt(*web, "uri"))
            return FoundWebSource{*uri, textAt(*web, "title"), true};
    }
    return std::nullopt;
}

void walk(const Json &value, QList<FoundWebSource> &found) {
    if (value.is_object()) {
        if (auto source = sourceOf(value)) {
            found.append(*source);
            // A recognised source is a leaf: nothing inside it is searched, so its parts can't be
            // reported again.
            return;
        }
        for (const auto &item : value.items())
            walk(item.value(), found);
    } else if (value.is_array()) {
        for (const Json &element : value)
            walk(element, found);
    }
}

// Keeps the position of the first occurrence. An uncited, untitled A followed by a cited A titled
// "T" gives one entry: A, "T", cited.
QList<FoundWebSource> merged(const QList<FoundWebSource> &sources) {
    QList<FoundWebSource> result;
    for (const FoundWebSource &source : sources) {
        auto same = std::find_if(result.begin(), result.end(), [&](const auto &s) { return s.url == source.url; });
        if (same == result.end()) {
            result.append(source);
            continue;
        }
        if (!same->title)
            same->title = source.title;
        same->cited = same->cited || source.cited;
    }
    return result;
}

}  // namespace

QList<FoundWebSource> webSourcesIn(const Json &value) {
    QList<FoundWebSource> found;
    walk(value, found);
    return merged(found);
}

}  // namespace pelto::llm
