#pragma once
// The one sentence a failure shows the model or the log: what a tool's exception becomes in its
// result, what a failed background agent reports, and what a retried request writes to the log.

#include <QString>
#include <exception>

namespace pelto::runtime {

// The message of an app or model error, else the exception's what(), else `fallback`.
QString failureText(const std::exception_ptr &error, const QString &fallback);

}  // namespace pelto::runtime
