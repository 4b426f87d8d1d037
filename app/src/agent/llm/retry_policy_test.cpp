/*
 * Checks the retry decision, the growth and bounds of the delay, and the reading of a server's
 * retry headers. Most checks are tables of named cases, and the name is printed on a failure so
 * that the row can be found. Randomness and the current time are passed in where an exact result
 * is expected, which keeps those results the same on each run.
 */
#include "agent/llm/retry_policy.h"

#include <gtest/gtest.h>

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_errors.h"
#include "agent/llm/retry_hint.h"
#include "agent/llm/sse_decoder.h"
#include "agent/llm/timer_interval.h"

using namespace pelto::llm;
using pelto::genkit::ModelError;
using pelto::genkit::StatusCode;
using namespace std::chrono_literals;

namespace {

// Keeps the static type of `e` as the type that is thrown, so a row must pass the very exception
// class it wants to see caught.
template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

// `cause` stays null unless a row sets it; the retry check then looks at the model error itself
// instead of a cause.
ModelError modelError(StatusCode status, const QString &message, std::optional<QString> details = std::nullopt,
                      std::exception_ptr cause = nullptr) {
    return ModelError(status, message, std::move(details), std::move(cause));
}

}  // namespace

// Runs one table through isRetryableError, from transport errors and passing statuses to text
// matches and errors that must not be repeated.
TEST(RetryPolicy, IsRetryableErrorTable) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool retryable;
    };
    // The text rows use a status that isn't retryable by itself, such as unknown or internal, so
    // that only the message or details can make them pass. The row with a time-out as its cause
    // does the same with invalidArgument. The 501 and lower-case rows pin down the limits of the
    // text pattern.
    const Case cases[] = {
        {"socket failure", error(SocketError("Connection reset")), true},
        {"protocol failure", error(HttpProtocolError("Bad chunk")), true},
        {"time-out", error(HttpTimeoutError("Timed out")), true},
        {"other client failure", error(HttpClientError("Aborted")), true},
        {"unavailable", error(modelError(StatusCode::unavailable, "down")), true},
        {"resource exhausted", error(modelError(StatusCode::resourceExhausted, "slow down")), true},
        {"deadline exceeded", error(modelError(StatusCode::deadlineExceeded, "late")), true},
        {"overloaded in capitals", error(modelError(StatusCode::internal, "Server OVERLOADED")), true},
        {"overloaded in the details",
         error(modelError(StatusCode::unknown, "failed", "{\"type\":\"overloaded_error\"}")), true},
        {"ApiException(503)", error(modelError(StatusCode::unknown, "ApiException(503): busy")), true},
        {"API error (529)", error(modelError(StatusCode::unknown, "Anthropic API error (529): busy")), true},
        {"API error (501)", error(modelError(StatusCode::unknown, "API error (501): no")), false},
        {"lower-case api error (503)", error(modelError(StatusCode::unknown, "api error (503): no")), false},
        {"invalid argument", error(modelError(StatusCode::invalidArgument, "bad request")), false},
        {"cancelled", error(pelto::genkit::RequestCancelledError()), false},
        {"cause is a time-out",
         error(modelError(StatusCode::invalidArgument, "x", std::nullopt, error(HttpTimeoutError("t")))), true},
        {"plain argument error", error(std::invalid_argument("bad")), false},
        {"broken event stream", error(SseFormatError("not UTF-8")), false},
        {"no error", nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRetryableError(c.error), c.retryable) << c.name;
}

TEST(RetryPolicy, RetryDelayIsExponentialWithSpread) {
    // 2000 × 2² = 8000 ms, and 0.5 is the middle of the spread, a factor of 1.0.
    EXPECT_EQ(retryDelay(2, [] { return 0.5; }), 8000ms);
    // The low end of the spread: 2000 × 1 × 0.9 = 1800 ms.
    EXPECT_EQ(retryDelay(0, [] { return 0.0; }), 1800ms);
    // Close to the high end: 2000 × 16 × 1.0999998 = 35199.99 ms, which rounds to 35200.
    EXPECT_EQ(retryDelay(4, [] { return 0.999999; }), 35200ms);
    // Here the delay draws its own random number, so only the range can be checked.
    for (int attempt = 0; attempt <= 4; ++attempt) {
        const auto d = retryDelay(attempt).count();
        // 1800 and 2200 are 2000 less and plus 10 %; for attempt 3 the delay must lie between
        // 14400 and 17600 ms. Both ends are allowed because the delay is rounded to a whole
        // millisecond.
        EXPECT_GE(d, std::llround(1800 * std::pow(2, attempt)));
        EXPECT_LE(d, std::llround(2200 * std::pow(2, attempt)));
    }
}

// Covers the accepted forms of the three headers and which of them wins when more than one is
// present.
TEST(RetryPolicy, RetryHintInHeaders) {
    // A fixed time, so the date rows have exact answers: 10:00:30 GMT on the same day is a wait of
    // 30 s.
    const QDateTime now = QDateTime::fromString("2026-12-17T10:00:00Z", Qt::ISODate);
    using Hint = std::optional<RetryHint>;
    struct Case {
        const char *name;
        HttpHeaders headers;
        Hint hint;
    };
    // In the first row 250.5 ms becomes 250500 µs and beats the 30 s of `retry-after`; in the
    // second, -5 ms can't be used and the 2 s apply. Advice and wait are independent, so a hint
    // may hold one without the other. A date already past gives a wait of zero, which is a hint
    // and not the same as none.
    const Case cases[] = {
        {"milliseconds with a fraction, any case, over retry-after",
         {{"Retry-After-MS", " 250.5 "}, {"retry-after", "30"}},
         RetryHint{250500us, std::nullopt}},
        {"negative milliseconds fall back to retry-after",
         {{"retry-after-ms", "-5"}, {"retry-after", "2"}},
         RetryHint{2s, std::nullopt}},
        {"seconds", {{"retry-after", "1.5"}}, RetryHint{1500ms, std::nullopt}},
        {"a date in the future", {{"retry-after", "Thu, 17 Dec 2026 10:00:30 GMT"}}, RetryHint{30s, std::nullopt}},
        {"a date in the past gives zero",
         {{"retry-after", "Wed, 16 Dec 2026 10:00:00 GMT"}},
         RetryHint{0us, std::nullopt}},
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

// Numbers and dates no server should send: each is ignored rather than turned into a wait, and
// one a later header could replace is replaced by it.
TEST(RetryPolicy, AbsurdRetryHintsAreIgnored) {
    // The same fixed time as above, so 10:01:00 GMT is exactly 60 s ahead and accepted, while
    // 10:01:01 is 61 s ahead and dropped.
    const QDateTime now = QDateTime::fromString("2026-12-17T10:00:00Z", Qt::ISODate);
    struct Case {
        const char *name;
        QByteArray retryAfterMs;  // empty: no such header
        QByteArray retryAfter;
        std::optional<std::chrono::microseconds> after;
    };
    // The limit itself is still a valid wait: 60 s passes and 60.001 s doesn't. With 60000.5 ms
    // the first header is half a millisecond too long, so the 1 s of the second is used. Parts of
    // a microsecond are dropped, so 0.0004 ms gives zero. Numbers count in plain decimal form
    // only, which rules out 1e3, 0x10 and +5.
    const Case cases[] = {
        {"huge seconds", {}, "99999999999999", std::nullopt},
        {"seconds past 64 bits", {}, "18446744073709551617", std::nullopt},
        {"a thousand digits", {}, QByteArray(1000, '9'), std::nullopt},
        {"huge milliseconds", "99999999999999", {}, std::nullopt},
        {"milliseconds overflowing a double", QByteArray("1") + QByteArray(400, '0'), {}, std::nullopt},
        {"huge milliseconds, usable seconds", "9223372036854775807", "2", 2s},
        {"unusable milliseconds, huge seconds", "-1", "99999999999999", std::nullopt},
        {"negative seconds", {}, "-1", std::nullopt},
        {"negative zero", {}, "-0", 0us},
        {"a millionth of a microsecond", {}, "0.000000000001", 0us},
        {"a fraction of a microsecond", "0.0004", {}, 0us},
        {"fractional milliseconds", "0.25", {}, 250us},
        {"the longest wait exactly", {}, "60", 60s},
        {"just past the longest wait", {}, "60.001", std::nullopt},
        {"milliseconds just past it", "60000.5", "1", 1s},
        {"NaN", "NaN", "nan", std::nullopt},
        {"infinity", "inf", "Infinity", std::nullopt},
        {"negative infinity", "-inf", "-Infinity", std::nullopt},
        {"exponent form", "1e3", "1E1", std::nullopt},
        {"exponent form too large", {}, "1e400", std::nullopt},
        {"hexadecimal", "0x10", "0x10", std::nullopt},
        {"plus sign", {}, "+5", std::nullopt},
        {"two points", {}, "1.2.3", std::nullopt},
        {"digits and words", {}, "5 seconds", std::nullopt},
        {"lone minus", {}, "-", std::nullopt},
        {"lone point", {}, ".", std::nullopt},
        {"blank", "   ", "", std::nullopt},
        {"control bytes", {}, QByteArray("\x00\x01\xff", 3), std::nullopt},
        {"a date a minute ahead", {}, "Thu, 17 Dec 2026 10:01:00 GMT", 60s},
        {"a date just past the longest wait", {}, "Thu, 17 Dec 2026 10:01:01 GMT", std::nullopt},
        {"a date in year 9999", {}, "Fri, 31 Dec 9999 23:59:59 GMT", std::nullopt},
        {"a date a century ahead", {}, "Sat, 17 Dec 2126 10:00:00 GMT", std::nullopt},
        {"the epoch", {}, "Thu, 01 Jan 1970 00:00:00 GMT", 0us},
        {"year 1", {}, "Mon, 01 Jan 0001 00:00:00 GMT", 0us},
        {"year 0 does not exist", {}, "Sat, 01 Jan 0000 00:00:00 GMT", std::nullopt},
        {"month 13", {}, "Thu, 17 Foo 2026 10:00:30 GMT", std::nullopt},
        {"hour 25", {}, "Thu, 17 Dec 2026 25:00:00 GMT", std::nullopt},
        {"five-digit year", {}, "Thu, 17 Dec 20260 10:00:30 GMT", std::nullopt},
    };
    for (const Case &c : cases) {
        HttpHeaders headers;
        // Tests for null, not for empty: `{}` leaves the header out, while the "" of the blank row
        // is empty but not null, so that header is added with an empty value.
        if (!c.retryAfterMs.isNull())
            headers.append("retry-after-ms", c.retryAfterMs);
        if (!c.retryAfter.isNull())
            headers.append("retry-after", c.retryAfter);
        const std::optional<RetryHint> hint = retryHintIn(headers, now);
        // No hint at all and a hint without a wait both compare as no wait here.
        EXPECT_EQ(hint ? hint->after : std::nullopt, c.after) << c.name;
        // Holds for whichever row gave a wait, beside the exact comparison: the result lies
        // between zero and the longest hinted wait.
        if (hint && hint->after) {
            EXPECT_GE(hint->after->count(), 0) << c.name;
            EXPECT_LE(*hint->after, kLongestHintedWait) << c.name;
        }
    }
}

// Guards the bound that retryDelay applies before it converts its floating-point result to a
// count.
TEST(RetryPolicy, RetryDelayStaysInATimersRange) {
    // At 64 the product is about 4 × 10²², more than 64 bits can count, and from 1100 on the power
    // of two is infinite. A conversion without the bound could give a negative or meaningless
    // delay.
    for (int attempt : {20, 30, 64, 1100, std::numeric_limits<int>::max()}) {
        const auto d = retryDelay(attempt, [] { return 0.999999; });
        EXPECT_GT(d.count(), 0) << attempt;
        EXPECT_LE(d, kLongestTimerInterval) << attempt;
    }
}
