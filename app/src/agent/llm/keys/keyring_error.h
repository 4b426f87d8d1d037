#pragma once
// A failure of the secure store itself. An unreachable keyring (no Secret Service on the session
// bus, no session bus at all, or no answer in time) is told apart from a keyring that answered with
// a refusal, because only the first makes the app keep keys in memory for the session.

#include "shared/core/app_error.h"

namespace pelto::llm {

class KeyringError : public AppError {
public:
    enum class Kind { unreachable, refused };

    KeyringError(QString message, Kind kind) : AppError(std::move(message)), kind_(kind) {}

    Kind kind() const { return kind_; }
    bool unreachable() const { return kind_ == Kind::unreachable; }

private:
    Kind kind_;
};

}  // namespace pelto::llm
