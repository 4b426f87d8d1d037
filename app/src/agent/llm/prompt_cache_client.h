#pragma once
// Layer of the model HTTP chain that marks prompt-cache breakpoints on streamed Messages requests
// and reports the cache usage their answers name.

#include <memory>

#include "agent/llm/http/http_client_layer.h"
#include "shared/core/json.h"

namespace pelto::llm {

class PromptCacheClient : public HttpClientLayer {
public:
    explicit PromptCacheClient(std::shared_ptr<HttpClient> inner);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Runs `body` with a scope derived from `outer` in which cache usage goes to `onUsage`.
    template <typename Body>
    static auto collectUsage(const ScopePtr &outer, UsageCallback onUsage, Body &&body) {
        return body(RequestScope::withUsage(outer, std::move(onUsage)));
    }
};

// A copy of the body with breakpoints on the last tool, the last system block and the last blocks
// of the last two user messages that can take one; unchanged when it already has any breakpoint.
Json withCacheBreakpoints(const Json &body);

}  // namespace pelto::llm
