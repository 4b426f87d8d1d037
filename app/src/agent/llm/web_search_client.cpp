/*
 * Adds a web search tool to outgoing model requests while search is on, in the form the Messages
 * or the Responses API takes. Requests of other kinds, and all requests while search is off, go on
 * unchanged. If the request's scope has a sources callback, the answer is wrapped so that the
 * sources found in its JSON are reported.
 */
#include "agent/llm/web_search_client.h"

#include <QRegularExpression>

#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/json_body.h"
#include "agent/llm/web_sources_in.h"

namespace pelto::llm {

namespace {

Json searchTool(const char *type) { return Json{{"type", type}, {"name", "web_search"}, {"max_uses", 5}}; }

// Tools already present stay in front of the new one; a missing or non-array "tools" is replaced
// by a new list.
Json withToolAdded(Json body, const Json &tool) {
    Json tools = body.contains("tools") && body.at("tools").is_array() ? body.at("tools") : Json::array();
    tools.push_back(tool);
    body["tools"] = std::move(tools);
    return body;
}

}  // namespace

Json anthropicWebSearchTool(const Json &model, bool vertex) {
    const Json older = searchTool("web_search_20250305");
    if (vertex || !model.is_string())
        return older;
    // The minor version is a single digit with no digit after it, so a date is not taken for one:
    // "claude-opus-4-20250514" gives major 4 and minor 0, the older tool, while
    // "claude-sonnet-4-6" gives 4 and 6, the newer.
    static const QRegularExpression pattern(
        QStringLiteral("claude-(opus|sonnet|fable|mythos)-(\\d+)(?:[-.](\\d))?(?!\\d)"));
    const auto match = pattern.match(model.get<QString>().toLower());
    if (!match.hasMatch())
        return older;
    const QString family = match.captured(1);
    if (family == QLatin1String("fable") || family == QLatin1String("mythos"))
        return searchTool("web_search_20260209");
    const int major = match.captured(2).toInt();
    const int minor = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    return major > 4 || (major == 4 && minor >= 6) ? searchTool("web_search_20260209") : older;
}

WebSearchClient::WebSearchClient(std::shared_ptr<HttpClient> inner, std::function<bool()> webSearchOn)
    : HttpClientLayer(std::move(inner)), webSearchOn_(std::move(webSearchOn)) {}

QCoro::Task<HttpResponse> WebSearchClient::send(HttpRequest request) {
    // A searching scope is enough by itself; the function is asked only without one, and an empty
    // function means off.
    const bool active = RequestScope::isSearching(request.scope) || (webSearchOn_ && webSearchOn_());
    if (!active) {
        co_return co_await inner().send(std::move(request));
    }
    std::optional<Json> rewritten;
    if (auto body = jsonPostBodyOf(request, "/messages")) {
        // The placeholder host is still in the URL here, since VertexClaudeClient sits further in
        // and replaces it later.
        const bool vertex = request.url.host() == QLatin1String(kVertexPlaceholderHost);
        const Json model = body->contains("model") ? body->at("model") : Json();
        rewritten = withToolAdded(std::move(*body), anthropicWebSearchTool(model, vertex));
    } else if (auto body = jsonPostBodyOf(request, "/responses")) {
        rewritten = withToolAdded(std::move(*body), Json{{"type", "web_search"}});
    }
    if (!rewritten) {
        co_return co_await inner().send(std::move(request));
    }
    SourcesCallback onSources = RequestScope::sourcesCallback(request.scope);
    HttpResponse response = co_await inner().send(withJsonBody(request, *rewritten));
    if (!onSources)
        co_return response;
    // The callback moves into the reader, so it does not depend on this coroutine's locals.
    co_return readingJson(std::move(response), [onSources = std::move(onSources)](const Json &value) {
        const auto sources = webSourcesIn(value);
        if (!sources.empty())
            onSources(sources);
    });
}

}  // namespace pelto::llm
