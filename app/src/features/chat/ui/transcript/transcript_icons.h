#pragma once
// The icon font's code points the transcript draws, by role.

#include "shared/theme/app_icons.h"

namespace pelto::TranscriptIcons {

inline constexpr char16_t previous = 0xE015;  // chevron left
inline constexpr char16_t next = 0xE016;      // chevron right
inline constexpr char16_t expandDown = 0xE014;
inline constexpr char16_t collapseUp = 0xE017;
inline constexpr char16_t error = 0xE026;
inline constexpr char16_t check = 0xE011;
inline constexpr char16_t copy = AppIcons::copy;
inline constexpr char16_t reasoning = AppIcons::brain;
inline constexpr char16_t jumpDown = 0xE0C2;
inline constexpr char16_t summary = 0xE0C3;

}  // namespace pelto::TranscriptIcons
