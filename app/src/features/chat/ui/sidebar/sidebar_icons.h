/*
 * Gives single UTF-16 code units names, so that code drawing an icon passes a name and not a
 * number. Some values are written out here; the others are taken from AppIcons, so a change there
 * reaches the sidebar at the next build. The constants hold no state, and being inline they are
 * one entity across the source files that include them.
 */
#pragma once
// The glyphs of the app icon font that the sidebar draws.

#include "shared/theme/app_icons.h"

namespace pelto::sidebar_icons {

inline constexpr char16_t pin = 0xE3C0;
inline constexpr char16_t archive = 0xE3C1;
inline constexpr char16_t trash = 0xE3C2;
inline constexpr char16_t plus = 0xE3C3;
inline constexpr char16_t calendar = 0xE3C4;
inline constexpr char16_t sort = 0xE3C5;
inline constexpr char16_t noFolder = 0xE3C6;
inline constexpr char16_t warning = AppIcons::warning;
inline constexpr char16_t pencil = AppIcons::pencil;
inline constexpr char16_t worktree = AppIcons::branch;
inline constexpr char16_t hideSidebar = AppIcons::panelLeft;
inline constexpr char16_t settings = 0xE3CB;
inline constexpr char16_t board = 0xE3CC;
inline constexpr char16_t coordinator = 0xE3CD;
inline constexpr char16_t artifacts = 0xE3CE;
inline constexpr char16_t scheduled = 0xE3CF;
inline constexpr char16_t unpin = 0xE3D0;
inline constexpr char16_t unarchive = 0xE3D1;
inline constexpr char16_t media = 0xE036;
inline constexpr char16_t computer = 0xE04C;
inline constexpr char16_t computers = 0xE061;
inline constexpr char16_t folder = 0xE02D;
inline constexpr char16_t folderOpen = 0xE02E;
inline constexpr char16_t chevronDown = 0xE014;
inline constexpr char16_t chevronRight = 0xE016;
inline constexpr char16_t chevronUp = 0xE017;
// Same values as chevronUp and chevronDown, so a change to one of a pair leaves the other behind.
inline constexpr char16_t arrowUp = 0xE017;
inline constexpr char16_t arrowDown = 0xE014;
inline constexpr char16_t more = 0xE043;
inline constexpr char16_t check = 0xE011;
inline constexpr char16_t search = 0xE05C;
inline constexpr char16_t close = 0xE018;
inline constexpr char16_t model = AppIcons::model;

}  // namespace pelto::sidebar_icons
