/*
 * Passes each request to the inner client and, on a status of 400 or more, hands a hint found in
 * the headers to the scope's callback before returning the response.
 */
#include "agent/llm/retry_hint_client.h"

namespace pelto::llm {

RetryHintClient::RetryHintClient(std::shared_ptr<HttpClient> inner) : HttpClientLayer(std::move(inner)) {}

QCoro::Task<HttpResponse> RetryHintClient::send(HttpRequest request) {
    // Read first, because `request` is moved from on the next line.
    const HintCallback onHint = RequestScope::hintCallback(request.scope);
    HttpResponse response = co_await inner().send(std::move(request));
    if (response.status > 399 && onHint)
        if (auto hint = retryHintIn(response.headers))
            onHint(*hint);
    co_return response;
}

}  // namespace pelto::llm
