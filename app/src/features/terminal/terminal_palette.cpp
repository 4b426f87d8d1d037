/*
 * Builds the colours a terminal is drawn with. One of two fixed sets gives the ANSI and search
 * colours, and forTheme then fills in the rest from the theme's scheme. The sets returned by
 * dark() and light() on their own leave foreground, background, cursor and selection as invalid
 * colours.
 */
#include "features/terminal/terminal_palette.h"

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

TerminalPalette fromHex(const std::array<const char *, 16> &ansi, const char *hit, const char *current,
                        const char *hitText) {
    TerminalPalette palette;
    // The position in the list is the ANSI colour number: 0 to 7 are the normal colours, 8 to 15
    // the bright ones, so entries can't be reordered.
    for (std::size_t i = 0; i < ansi.size(); ++i)
        palette.ansi[i] = QColor(QString::fromLatin1(ansi[i]));
    palette.searchHit = QColor(QString::fromLatin1(hit));
    palette.currentSearchHit = QColor(QString::fromLatin1(current));
    palette.searchHitText = QColor(QString::fromLatin1(hitText));
    return palette;
}

}  // namespace

TerminalPalette TerminalPalette::dark() {
    return fromHex({"#000000", "#CD3131", "#0DBC79", "#E5E510", "#2472C8", "#BC3FBC", "#11A8CD", "#E5E5E5", "#666666",
                    "#F14C4C", "#23D18B", "#F5F543", "#3B8EEA", "#D670D6", "#29B8DB", "#FFFFFF"},
                   "#FFFF2B", "#31FF26", "#000000");
}

TerminalPalette TerminalPalette::light() {
    return fromHex({"#24292F", "#CF222E", "#116329", "#7D4E00", "#0969DA", "#8250DF", "#1B7C83", "#6E7781", "#57606A",
                    "#A40E26", "#1A7F37", "#633C01", "#218BFF", "#A475F9", "#3192AA", "#8C959F"},
                   "#FFDF5D", "#FF9F43", "#1F2328");
}

TerminalPalette TerminalPalette::forTheme(const ThemeData &theme) {
    const AppColorScheme &scheme = theme.scheme();
    // Lightness runs from 0 to 1: a surface at 0.12 takes the dark set, one at exactly 0.5 the
    // light set.
    const bool isDark = scheme.surface.lightnessF() < 0.5;
    TerminalPalette palette = isDark ? dark() : light();
    palette.foreground = scheme.onSurface;
    palette.cursor = scheme.onSurface;
    palette.background = scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface;
    palette.selection = withAlpha(scheme.primary, 0.3);
    return palette;
}

}  // namespace pelto
