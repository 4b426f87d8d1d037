#pragma once
// The server's own advice on a failed response: how long to wait, and whether to try again at all.

#include <QDateTime>
#include <chrono>
#include <optional>

#include "agent/llm/http/http_headers.h"

namespace pelto::llm {

// The longest wait a server may ask for. A hint beyond it (or one that is negative, not a finite
// number or too large to count) is ignored, so the retry policy's own delay applies instead.
inline constexpr std::chrono::seconds kLongestHintedWait{60};

struct RetryHint {
    std::optional<std::chrono::microseconds> after;
    std::optional<bool> shouldRetry;
    bool operator==(const RetryHint &other) const = default;
};

// Reads `retry-after-ms`, `retry-after` (seconds or an HTTP date) and `x-should-retry`; none when
// the headers give neither a usable wait nor advice. A `retry-after-ms` that can't be used leaves
// the choice to `retry-after`. `now` is the time the date form is measured from.
std::optional<RetryHint> retryHintIn(const HttpHeaders &headers);
std::optional<RetryHint> retryHintIn(const HttpHeaders &headers, const QDateTime &now);

}  // namespace pelto::llm
