#pragma once
// The glyphs of the model picker, the context meter, the new-chat view and the first-run steps.

#include "shared/theme/app_icons.h"

namespace pelto::chat_setup_icons {

inline constexpr char16_t model = AppIcons::model;
inline constexpr char16_t key = 0xE0BA;
inline constexpr char16_t review = 0xE0BD;
inline constexpr char16_t agent = AppIcons::agent;
inline constexpr char16_t thinking = AppIcons::brain;
inline constexpr char16_t project = AppIcons::folder;
inline constexpr char16_t more = AppIcons::more;
inline constexpr char16_t arrow = AppIcons::chevronDown;
inline constexpr char16_t check = AppIcons::check;

}  // namespace pelto::chat_setup_icons
