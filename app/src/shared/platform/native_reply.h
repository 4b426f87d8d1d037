#pragma once
// What one request to the runner's native entry points gives back.

#include <QByteArray>
#include <optional>

#include "shared/core/app_error.h"
#include "shared/core/json.h"

namespace pelto {

struct NativeReply {
    // The reply's JSON, null when the runner sent none.
    Json value;
    // A copy of the runner's bytes; none when it sent none, empty when it sent a block of length 0.
    std::optional<QByteArray> bytes;
};

// A request the runner refused, with its sentence unchanged, or a reply the app could not read.
class NativeCallException : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto
