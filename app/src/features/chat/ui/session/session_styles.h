#pragma once
// The text styles and colours every section of the session panel shares: figures small, muted and
// with tabular digits so columns of counts line up; muted labels; row titles; and the success green.

#include <QColor>

#include "shared/theme/app_theme.h"

namespace pelto {

// The small body style in the secondary text colour, with tabular figures.
TextStyle sessionFigures(const ThemeData &theme);
// The medium body style in the secondary text colour.
TextStyle sessionMuted(const ThemeData &theme);
// The medium body style in the primary text colour: a row's title.
TextStyle sessionTitle(const ThemeData &theme);
// A style in another colour.
TextStyle tinted(TextStyle style, const QColor &color);
// The success green, the same green the diffs draw added lines in.
QColor sessionOk(const AppColorScheme &scheme);
// The secondary text colour: on-surface-variant, else on-surface.
QColor sessionSecondary(const AppColorScheme &scheme);

}  // namespace pelto
