#pragma once
// The failure every model plug-in raises: one English message, an optional details text (usually
// the provider's response body), a canonical status named as in gRPC, and optionally the failure
// underneath it (a transport error, for instance). The retry policy judges failures by these.

#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

namespace pelto::genkit {

enum class StatusCode {
    ok,
    cancelled,
    unknown,
    invalidArgument,
    deadlineExceeded,
    notFound,
    alreadyExists,
    permissionDenied,
    resourceExhausted,
    failedPrecondition,
    aborted,
    outOfRange,
    unimplemented,
    internal,
    unavailable,
    dataLoss,
    unauthenticated,
};

// "OK", "CANCELLED", "UNAVAILABLE", ... exactly as gRPC spells them.
QString statusName(StatusCode status);
std::optional<StatusCode> statusFromName(const QString &name);

// The status a provider's HTTP error status stands for; every status without an entry is UNKNOWN.
StatusCode statusForHttpStatus(int httpStatus);

class ModelError : public std::runtime_error {
public:
    ModelError(StatusCode status, const QString &message, std::optional<QString> details = std::nullopt,
               std::exception_ptr cause = nullptr);

    StatusCode status() const { return status_; }
    QString message() const { return message_; }
    const std::optional<QString> &details() const { return details_; }
    std::exception_ptr cause() const { return cause_; }

private:
    StatusCode status_;
    QString message_;
    std::optional<QString> details_;
    std::exception_ptr cause_;
};

// The failure of a request its caller stopped. A model error of status CANCELLED, so nothing that
// judges failures takes it for a passing one.
class RequestCancelledError : public ModelError {
public:
    RequestCancelledError();
};

}  // namespace pelto::genkit
