#pragma once
// The range a Qt timer can wait. QTimer takes its interval as an int of milliseconds and converts a
// longer duration without a check, so an oversized wait wraps into a negative one (which fires at
// once) or into days. Every wait worked out from numbers we don't control passes through here
// before it reaches a timer.

#include <algorithm>
#include <chrono>
#include <limits>

namespace pelto::llm {

inline constexpr std::chrono::milliseconds kLongestTimerInterval{std::numeric_limits<int>::max()};

// `wait` brought into [0, kLongestTimerInterval].
constexpr std::chrono::milliseconds timerInterval(std::chrono::milliseconds wait) {
    return std::clamp(wait, std::chrono::milliseconds::zero(), kLongestTimerInterval);
}

}  // namespace pelto::llm
