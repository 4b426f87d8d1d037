#pragma once
// The one text style of token counts and costs, wherever the app shows usage: small and muted,
// so the figures stay beside the content rather than compete with it, with tabular figures so that
// figures stacked in rows line up and a count that grows doesn't shift what follows it.

#include "shared/theme/app_theme.h"

namespace pelto {

// The theme's small label style in the muted text colour (on-surface-variant, else on-surface),
// with tabular figures.
TextStyle usageLabelStyle(const ThemeData &theme);

}  // namespace pelto
