#pragma once
// Layer of the model HTTP chain that offers the provider's server-side web search while a search
// runs, and reports the web sources the answers name.

#include <functional>
#include <memory>

#include "agent/llm/http/http_client_layer.h"
#include "shared/core/json.h"

namespace pelto::llm {

class WebSearchClient : public HttpClientLayer {
public:
    // `webSearchOn` is asked at every request whether search is on outside a searching scope.
    WebSearchClient(std::shared_ptr<HttpClient> inner, std::function<bool()> webSearchOn);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Runs `body` with a scope derived from `outer` that searches.
    template <typename Body>
    static auto searching(const ScopePtr &outer, Body &&body) {
        return body(RequestScope::searching(outer));
    }
    // Runs `body` with a scope derived from `outer` in which web sources go to `onSources`.
    template <typename Body>
    static auto collectSources(const ScopePtr &outer, SourcesCallback onSources, Body &&body) {
        return body(RequestScope::withSources(outer, std::move(onSources)));
    }

private:
    std::function<bool()> webSearchOn_;
};

// The Messages API's search tool entry for a model: the newer one for the families that take it,
// the older one for every other model and always on Vertex AI.
Json anthropicWebSearchTool(const Json &model, bool vertex);

}  // namespace pelto::llm
