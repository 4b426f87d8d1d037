/*
 * Translates failure statuses between enumerators, their names and HTTP codes, and builds the
 * exceptions that carry them. One table serves both name directions, while HTTP codes go through a
 * switch of their own that runs one way only. Lookups by code fall back to unknown, but an
 * unrecognised name gives nullopt.
 */
#include "agent/llm/genkit/model_error.h"

#include <array>
#include <utility>

namespace pelto::genkit {

namespace {

// A new status needs an entry here and a larger array size; without the entry statusName reports
// it as "UNKNOWN" and statusFromName cannot find it.
constexpr std::array<std::pair<StatusCode, const char *>, 17> kStatusNames{{
    {StatusCode::ok, "OK"},
    {StatusCode::cancelled, "CANCELLED"},
    {StatusCode::unknown, "UNKNOWN"},
    {StatusCode::invalidArgument, "INVALID_ARGUMENT"},
    {StatusCode::deadlineExceeded, "DEADLINE_EXCEEDED"},
    {StatusCode::notFound, "NOT_FOUND"},
    {StatusCode::alreadyExists, "ALREADY_EXISTS"},
    {StatusCode::permissionDenied, "PERMISSION_DENIED"},
    {StatusCode::resourceExhausted, "RESOURCE_EXHAUSTED"},
    {StatusCode::failedPrecondition, "FAILED_PRECONDITION"},
    {StatusCode::aborted, "ABORTED"},
    {StatusCode::outOfRange, "OUT_OF_RANGE"},
    {StatusCode::unimplemented, "UNIMPLEMENTED"},
    {StatusCode::internal, "INTERNAL"},
    {StatusCode::unavailable, "UNAVAILABLE"},
    {StatusCode::dataLoss, "DATA_LOSS"},
    {StatusCode::unauthenticated, "UNAUTHENTICATED"},
}};

}  // namespace

QString statusName(StatusCode status) {
    for (const auto &[code, name] : kStatusNames)
        if (code == status)
            return QString::fromLatin1(name);
    return QStringLiteral("UNKNOWN");
}

std::optional<StatusCode> statusFromName(const QString &name) {
    for (const auto &[code, text] : kStatusNames)
        if (name == QLatin1String(text))
            return code;
    return std::nullopt;
}

StatusCode statusForHttpStatus(int httpStatus) {
    switch (httpStatus) {
    case 400:
        return StatusCode::invalidArgument;
    case 401:
        return StatusCode::unauthenticated;
    case 403:
        return StatusCode::permissionDenied;
    case 404:
        return StatusCode::notFound;
    case 409:
        return StatusCode::aborted;
    case 429:
        return StatusCode::resourceExhausted;
    case 499:
        return StatusCode::cancelled;
    case 500:
        return StatusCode::internal;
    case 501:
        return StatusCode::unimplemented;
    case 503:
        return StatusCode::unavailable;
    case 504:
        return StatusCode::deadlineExceeded;
    // Takes in server errors without a case too: 502 and 529 end up here, while 503 is
    // unavailable.
    default:
        return StatusCode::unknown;
    }
}

// The message is kept twice: as UTF-8 in the base class for what(), and as a QString for
// message().
ModelError::ModelError(StatusCode status, const QString &message, std::optional<QString> details,
                       std::exception_ptr cause)
    : std::runtime_error(message.toStdString()), status_(status), message_(message), details_(std::move(details)),
      cause_(std::move(cause)) {}

// Derives from ModelError, so a handler for that type also catches a cancel; one that treats it
// apart must come first.
RequestCancelledError::RequestCancelledError()
    : ModelError(StatusCode::cancelled, QStringLiteral("The request was cancelled.")) {}

}  // namespace pelto::genkit
