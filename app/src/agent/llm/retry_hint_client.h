#pragma once
// The outermost layer of the model HTTP chain: tells the request's scope what the server advised
// when it answered with an error status. It never changes or holds back a response.

#include <memory>

#include "agent/llm/http/http_client_layer.h"

namespace pelto::llm {

class RetryHintClient : public HttpClientLayer {
public:
    explicit RetryHintClient(std::shared_ptr<HttpClient> inner);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    // Runs `body` with a scope derived from `outer` in which hints go to `onHint`.
    template <typename Body>
    static auto collectHints(const ScopePtr &outer, HintCallback onHint, Body &&body) {
        return body(RequestScope::withHints(outer, std::move(onHint)));
    }
};

}  // namespace pelto::llm
