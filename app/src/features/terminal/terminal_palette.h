#pragma once
// The colours of a terminal view: the theme's for text, background, cursor and selection, and one
// of two fixed sets of the sixteen ANSI colours, chosen by the theme's brightness.

#include <QColor>
#include <array>

namespace pelto {

class ThemeData;

struct TerminalPalette {
    QColor foreground, background, cursor, selection;
    std::array<QColor, 16> ansi;
    QColor searchHit, currentSearchHit, searchHitText;

    static TerminalPalette forTheme(const ThemeData &theme);
    static TerminalPalette dark();
    static TerminalPalette light();
};

}  // namespace pelto
