#pragma once

#include <stdexcept>
#include <string>

namespace pelto::pty2 {

// Raised when a program could not be started on a pseudo-terminal.
class PtyError : public std::runtime_error {
public:
    explicit PtyError(const std::string &message) : std::runtime_error(message) {}
};

// Raised when the pseudo-terminal library, or one of its entry points, cannot be found.
class PtyBindingError : public std::runtime_error {
public:
    explicit PtyBindingError(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace pelto::pty2
