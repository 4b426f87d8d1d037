#include "agent/llm/genkit/model_error.h"

#include <array>
#include <utility>

namespace pelto::genkit {

namespace {

constexpr std::array<std::pair<StatusCode, const char *>, 17> kStatusNames{{
    {StatusCode::Ok, "OK"},
    {StatusCode::Cancelled, "CANCELLED"},
    {StatusCode::Unknown, "UNKNOWN"},
    {StatusCode::InvalidArgument, "INVALID_ARGUMENT"},
    {StatusCode::DeadlineExceeded, "DEADLINE_EXCEEDED"},
    {StatusCode::NotFound, "NOT_FOUND"},
    {StatusCode::AlreadyExists, "ALREADY_EXISTS"},
    {StatusCode::PermissionDenied, "PERMISSION_DENIED"},
    {StatusCode::ResourceExhausted, "RESOURCE_EXHAUSTED"},
    {StatusCode::FailedPrecondition, "FAILED_PRECONDITION"},
    {StatusCode::Aborted, "ABORTED"},
    {StatusCode::OutOfRange, "OUT_OF_RANGE"},
    {StatusCode::Unimplemented, "UNIMPLEMENTED"},
    {StatusCode::Internal, "INTERNAL"},
    {StatusCode::Unavailable, "UNAVAILABLE"},
    {StatusCode::DataLoss, "DATA_LOSS"},
    {StatusCode::Unauthenticated, "UNAUTHENTICATED"},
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
    case 400: return StatusCode::InvalidArgument;
    case 401: return StatusCode::Unauthenticated;
    case 403: return StatusCode::PermissionDenied;
    case 404: return StatusCode::NotFound;
    case 409: return StatusCode::Aborted;
    case 429: return StatusCode::ResourceExhausted;
    case 499: return StatusCode::Cancelled;
    case 500: return StatusCode::Internal;
    case 501: return StatusCode::Unimplemented;
    case 503: return StatusCode::Unavailable;
    case 504: return StatusCode::DeadlineExceeded;
    default: return StatusCode::Unknown;
    }
}

ModelError::ModelError(StatusCode status, const QString &message, std::optional<QString> details,
                       std::exception_ptr cause)
    : std::runtime_error(message.toStdString()),
      status_(status),
      message_(message),
      details_(std::move(details)),
      cause_(std::move(cause)) {}

RequestCancelled::RequestCancelled()
    : ModelError(StatusCode::Cancelled, QStringLiteral("The request was cancelled.")) {}

}  // namespace pelto::genkit
