#include "agent/llm/retry_hint_client.h"

namespace pelto::llm {

RetryHintClient::RetryHintClient(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}

QCoro::Task<HttpResponse> RetryHintClient::send(HttpRequest request) {
    const HintCallback onHint = RequestScope::hintCallback(request.scope);
    HttpResponse response = co_await inner_->send(std::move(request));
    if (response.status > 399 && onHint)
        if (auto hint = retryHintIn(response.headers))
            onHint(*hint);
    co_return response;
}

void RetryHintClient::close() { inner_->close(); }

}  // namespace pelto::llm
