#pragma once
// Streams one model response into a reply draft, trying the request again after a passing failure
// as long as nothing of that attempt has arrived. The retry itself is the model layer's
// generateWithRetries; this adds what a reply needs around it: chunks go into the draft, the retry
// indicator is shown and cleared, every retry is logged, and a reply that stopped ends with none
// instead of an error.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/model.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/llm/request_scope.h"
#include "agent/runtime/reply_draft.h"

namespace pelto::runtime {

struct StreamedResponse {
    // The final message with the streamed reasoning put back in; none when the response had none.
    std::optional<genkit::Message> message;
    genkit::GenerateResponse response;
    bool streamed = false;  // some non-empty text arrived as chunks
};

// Sends the request once, inside the given scope (which collects that attempt's retry hint).
using StartRequest = std::function<genkit::GenerateStream(llm::ScopePtr scope)>;

struct StreamSettings {
    std::function<bool()> isActive;
    // An attempt number (1 to 4) before a retry's wait; none once a response starts arriving.
    std::function<void(std::optional<int> attempt)> onRetry;
    // The wait before retry n when the server gave no usable hint.
    std::function<std::chrono::milliseconds(int attempt)> retryDelay;
    // Set when the reply is cancelled; ends a retry wait at once.
    std::shared_ptr<llm::CancelToken> whenCancelled;
};

// None when the reply stopped; otherwise the response. Failures that are not retried (and the last
// one) pass to the caller, as does a response that finished as failed.
QCoro::Task<std::optional<StreamedResponse>> streamWithRetries(ReplyDraft &draft, StartRequest start,
                                                               StreamSettings settings);

}  // namespace pelto::runtime
