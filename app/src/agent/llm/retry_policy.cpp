/*
 * Decides whether a failed model request is worth repeating and computes the wait before the next
 * try. The exception's type is judged first: a transport failure counts at once, alone or as the
 * cause of a model error. Any other model error is judged by its status, then by its text.
 */
#include "agent/llm/retry_policy.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_errors.h"
#include "agent/llm/timer_interval.h"

namespace pelto::llm {

namespace {

bool isTransportFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientError &) {
        return true;  // every kind: socket, protocol, time-out, others of the client
    } catch (...) {
        return false;
    }
}

bool modelErrorIsPassing(const genkit::ModelError &error) {
    using genkit::StatusCode;
    switch (error.status()) {
    case StatusCode::unavailable:
    case StatusCode::resourceExhausted:
    case StatusCode::deadlineExceeded:
        return true;
    default:
        break;
    }
    const QString text = error.message() + QLatin1Char(' ') + error.details().value_or(QString());
    if (text.toLower().contains(QLatin1String("overloaded")))
        return true;
    // Case-sensitive, and takes 500 to 599 except 501: "ApiException(503)" and "API error (529)"
    // match, "API error (501)" doesn't.
    static const QRegularExpression serverErrorStatus(
        QStringLiteral("(?:ApiException|API error) ?\\((5(?!01)\\d\\d)\\)"));
    return serverErrorStatus.match(text).hasMatch();
}

}  // namespace

bool isRetryableError(std::exception_ptr error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const genkit::ModelError &e) {
        // The cause comes before the status, so an invalidArgument error caused by a time-out is
        // still retried.
        if (isTransportFailure(e.cause() ? e.cause() : error))
            return true;
        return modelErrorIsPassing(e);
    } catch (...) {
        return isTransportFailure(error);
    }
}

std::chrono::milliseconds retryDelay(int attempt, const std::function<double()> &random) {
    const double u = random ? random() : QRandomGenerator::global()->generateDouble();
    // The factor runs from 0.9 to just under 1.1: attempt 2 with u = 0.5 gives 2000 × 4 × 1.0 =
    // 8000 ms. A very large attempt makes the power infinite, which the bound below also catches.
    const double ms = 2000.0 * std::pow(2.0, attempt) * (0.9 + 0.2 * u);
    // Bounded before the conversion: at a few dozen attempts the product no longer fits a count.
    const double longest = static_cast<double>(kLongestTimerInterval.count());
    return std::chrono::milliseconds(std::llround(std::min(ms, longest)));
}

}  // namespace pelto::llm
