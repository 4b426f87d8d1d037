#pragma once
// A failure reported by an outside agent or its connection: the protocol's error code (when the
// agent sent one), its message and the error's extra data.

#include <optional>

#include "shared/core/app_error.h"
#include "shared/core/json.h"

namespace pelto {

class AcpError : public AppError {
public:
    AcpError(QString message, std::optional<qint64> code = std::nullopt, Json data = nullptr)
        : AppError(std::move(message)), code_(code), data_(std::move(data)) {}

    std::optional<qint64> code() const { return code_; }
    const Json &data() const { return data_; }

private:
    std::optional<qint64> code_;
    Json data_;
};

}  // namespace pelto
