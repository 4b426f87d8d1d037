#pragma once

#include <functional>

namespace testing_support {

// Runs the event loop until `done` returns true or `timeoutMs` passes; returns whether it became true.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

}  // namespace testing_support
