#pragma once
// Which failures of a model request pass with time, and how long to wait before trying again.

#include <chrono>
#include <exception>
#include <functional>

namespace pelto::llm {

// True for transport failures (socket, HTTP client, protocol, time-out), also as the cause of a
// model error, and for model errors whose status or text says the server was busy or briefly down.
bool isRetryableError(std::exception_ptr error);

// 2000 ms × 2^attempt, spread by ±10 %, and never past what a timer can wait: `random` gives a
// number in [0, 1); none draws one.
std::chrono::milliseconds retryDelay(int attempt, const std::function<double()> &random = {});

}  // namespace pelto::llm
