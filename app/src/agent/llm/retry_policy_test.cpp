#include "agent/llm/retry_policy.h"

#include <gtest/gtest.h>

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_exceptions.h"
#include "agent/llm/retry_hint.h"
#include "agent/llm/sse_decoder.h"

using namespace pelto::llm;
using pelto::genkit::ModelError;
using pelto::genkit::StatusCode;
using namespace std::chrono_literals;

namespace {

template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

ModelError modelError(StatusCode status, const QString &message, std::optional<QString> details = std::nullopt,
                      std::exception_ptr cause = nullptr) {
    return ModelError(status, message, std::move(details), std::move(cause));
}

}  // namespace

TEST(RetryPolicy, IsRetryableErrorTable) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool retryable;
    };
    const Case cases[] = {
        {"socket failure", error(SocketException("Connection reset")), true},
        {"protocol failure", error(HttpProtocolException("Bad chunk")), true},
        {"time-out", error(HttpTimeoutException("Timed out")), true},
        {"other client failure", error(HttpClientException("Aborted")), true},
        {"unavailable", error(modelError(StatusCode::Unavailable, "down")), true},
        {"resource exhausted", error(modelError(StatusCode::ResourceExhausted, "slow down")), true},
        {"deadline exceeded", error(modelError(StatusCode::DeadlineExceeded, "late")), true},
        {"overloaded in capitals", error(modelError(StatusCode::Internal, "Server OVERLOADED")), true},
        {"overloaded in the details", error(modelError(StatusCode::Unknown, "failed", "{\"type\":\"overloaded_error\"}")), true},
        {"ApiException(503)", error(modelError(StatusCode::Unknown, "ApiException(503): busy")), true},
        {"API error (529)", error(modelError(StatusCode::Unknown, "Anthropic API error (529): busy")), true},
        {"API error (501)", error(modelError(StatusCode::Unknown, "API error (501): no")), false},
        {"lower-case api error (503)", error(modelError(StatusCode::Unknown, "api error (503): no")), false},
        {"invalid argument", error(modelError(StatusCode::InvalidArgument, "bad request")), false},
        {"cancelled", error(pelto::genkit::RequestCancelled()), false},
        {"cause is a time-out", error(modelError(StatusCode::InvalidArgument, "x", std::nullopt,
                                                  error(HttpTimeoutException("t")))), true},
        {"plain argument error", error(std::invalid_argument("bad")), false},
        {"broken event stream", error(SseFormatError("not UTF-8")), false},
        {"no error", nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRetryableError(c.error), c.retryable) << c.name;
}

TEST(RetryPolicy, RetryDelayIsExponentialWithSpread) {
    EXPECT_EQ(retryDelay(2, [] { return 0.5; }), 8000ms);
    EXPECT_EQ(retryDelay(0, [] { return 0.0; }), 1800ms);
    EXPECT_EQ(retryDelay(4, [] { return 0.999999; }), 35200ms);
    for (int attempt = 0; attempt <= 4; ++attempt) {
        const auto d = retryDelay(attempt).count();
        EXPECT_GE(d, std::llround(1800 * std::pow(2, attempt)));
        EXPECT_LE(d, std::llround(2200 * std::pow(2, attempt)));
    }
}

TEST(RetryPolicy, RetryHintInHeaders) {
    const QDateTime now = QDateTime::fromString("2026-12-17T10:00:00Z", Qt::ISODate);
    using Hint = std::optional<RetryHint>;
    struct Case {
        const char *name;
        HttpHeaders headers;
        Hint hint;
    };
    const Case cases[] = {
        {"milliseconds with a fraction, any case, over retry-after",
         {{"Retry-After-MS", " 250.5 "}, {"retry-after", "30"}}, RetryHint{250500us, std::nullopt}},
        {"negative milliseconds fall back to retry-after", {{"retry-after-ms", "-5"}, {"retry-after", "2"}},
         RetryHint{2s, std::nullopt}},
        {"seconds", {{"retry-after", "1.5"}}, RetryHint{1500ms, std::nullopt}},
        {"a date in the future", {{"retry-after", "Thu, 17 Dec 2026 10:00:30 GMT"}}, RetryHint{30s, std::nullopt}},
        {"a date in the past gives zero", {{"retry-after", "Wed, 16 Dec 2026 10:00:00 GMT"}}, RetryHint{0us, std::nullopt}},
        {"the obsolete date form", {{"retry-after", "Thursday, 17-Dec-26 10:01:00 GMT"}}, RetryHint{60s, std::nullopt}},
        {"the asctime form", {{"retry-after", "Thu Dec 17 10:00:05 2026"}}, RetryHint{5s, std::nullopt}},
        {"not a date", {{"retry-after", "soon"}}, std::nullopt},
        {"advice alone", {{"x-should-retry", "FALSE"}}, RetryHint{std::nullopt, false}},
        {"advice and wait", {{"x-should-retry", "true"}, {"retry-after-ms", "10"}}, RetryHint{10ms, true}},
        {"unknown advice", {{"x-should-retry", "maybe"}}, std::nullopt},
        {"none of the headers", {{"content-type", "application/json"}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(retryHintIn(c.headers, now), c.hint) << c.name;
}
