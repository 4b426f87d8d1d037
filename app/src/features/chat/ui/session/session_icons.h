/*
 * Gives the session panel its glyphs as named char16_t constants, so that drawing code names a
 * meaning and not a number. Those taken from AppIcons follow any change made there, while those
 * written as numbers have to be kept in step with the icon font by hand.
 */
#pragma once
// The glyphs of the app icon font that the session panel draws, by what they stand for.

#include "shared/theme/app_icons.h"

namespace pelto::session_icons {

// Like the other literal values here, this lies in Unicode's private use area (E000 to F8FF), so
// it fits one char16_t and has a meaning only in the icon font.
inline constexpr char16_t session = 0xE013;
inline constexpr char16_t agent = AppIcons::agent;
inline constexpr char16_t computer = 0xE04C;
inline constexpr char16_t folder = AppIcons::folder;
inline constexpr char16_t branch = AppIcons::branch;
inline constexpr char16_t ahead = 0xE3F0;
inline constexpr char16_t behind = 0xE0C2;
inline constexpr char16_t copy = AppIcons::copy;
inline constexpr char16_t done = AppIcons::taskDone;
inline constexpr char16_t inProgress = AppIcons::taskActive;
inline constexpr char16_t pending = AppIcons::taskOpen;
inline constexpr char16_t commit = 0xE3F4;
inline constexpr char16_t check = AppIcons::check;
inline constexpr char16_t chevronDown = 0xE014;
inline constexpr char16_t chevronEnd = 0xE016;
inline constexpr char16_t more = AppIcons::more;
inline constexpr char16_t summarize = 0xE0C3;
inline constexpr char16_t stop = AppIcons::stop;
inline constexpr char16_t close = AppIcons::close;
inline constexpr char16_t clear = 0xE021;

}  // namespace pelto::session_icons
