#pragma once
// Streams a model's answer and tries the request again after a passing failure, but only while
// nothing of that attempt's answer has arrived: once a chunk was handed on, a failure reaches the
// caller, since the caller has already shown part of the answer.

#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/model.h"
#include "agent/llm/retry_hint.h"

namespace pelto::llm {

struct RetrySettings {
    int maxRetries = 4;
    // The wait before retry n (1-based) when the server gave no usable hint (at most
    // kLongestHintedWait); brought into a timer's range before use.
    std::function<std::chrono::milliseconds(int retry)> delay;
    // Told before each wait: the retry's number, the wait, and the failure that caused it.
    std::function<void(int retry, std::chrono::milliseconds wait, std::exception_ptr error)> onRetry;
};

// The server's `x-should-retry`, when it sent one, decides in place of isRetryableError. A stop of
// the request's token ends the waits too, with RequestCancelledError.
QCoro::Task<genkit::GenerateResponse> generateWithRetries(genkit::Model &model, genkit::GenerateRequest request,
                                                          std::function<void(const genkit::GenerateChunk &)> onChunk,
                                                          RetrySettings settings = {});

// Waits (brought into a timer's range), or raises RequestCancelledError as soon as `cancel` (when given)
// is set.
QCoro::Task<> waitUnlessCancelled(std::chrono::milliseconds wait, std::shared_ptr<CancelToken> cancel);

}  // namespace pelto::llm
