/*
 * Gives the message views' icons names by role, so that drawing code need not repeat raw numbers.
 * Some roles have a code point of their own here, while the others are aliases of the app's or the
 * transcript's constants and follow them when those change.
 */
#pragma once
// The icon font's code points the message views draw, by role.

#include "features/chat/ui/transcript/transcript_icons.h"
#include "shared/theme/app_icons.h"

namespace pelto::MessageIcons {

inline constexpr char16_t stack = 0xE440;  // a run of tool calls
inline constexpr char16_t pauseCircle = 0xE441;
inline constexpr char16_t play = 0xE442;
inline constexpr char16_t checkpoint = 0xE443;
inline constexpr char16_t regenerate = 0xE444;
inline constexpr char16_t branchOff = 0xE445;
inline constexpr char16_t process = 0xE446;
inline constexpr char16_t expand = 0xE447;
inline constexpr char16_t collapse = 0xE448;
inline constexpr char16_t pause = 0xE449;
// An alias keeps this role on the same glyph as the rest of the app; a literal here would have to
// be changed separately.
inline constexpr char16_t restore = AppIcons::restore;
inline constexpr char16_t pencil = AppIcons::pencil;
inline constexpr char16_t remove = 0xE3C2;  // the bin
inline constexpr char16_t agent = AppIcons::agent;
inline constexpr char16_t error = AppIcons::error;
inline constexpr char16_t file = AppIcons::file;
inline constexpr char16_t terminal = AppIcons::terminal;
inline constexpr char16_t brokenImage = AppIcons::brokenImage;
inline constexpr char16_t close = AppIcons::close;
inline constexpr char16_t chevronRight = TranscriptIcons::next;
inline constexpr char16_t chevronDown = TranscriptIcons::expandDown;

}  // namespace pelto::MessageIcons
