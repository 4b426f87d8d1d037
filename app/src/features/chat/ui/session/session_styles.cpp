/*
 * Derives the session panel's text styles and colours from the theme passed in, keeping no state,
 * so a caller gets new values by calling again after a theme change.
 */
#include "features/chat/ui/session/session_styles.h"

#include "features/git/diff_colors.h"

namespace pelto {

TextStyle sessionFigures(const ThemeData &theme) {
    TextStyle style = theme.text(TextRole::bodySmall);
    style.color = sessionSecondary(theme.scheme());
    style.tabularFigures = true;
    return style;
}

TextStyle sessionMuted(const ThemeData &theme) {
    return tinted(theme.text(TextRole::bodyMedium), sessionSecondary(theme.scheme()));
}

TextStyle sessionTitle(const ThemeData &theme) {
    return tinted(theme.text(TextRole::bodyMedium), theme.scheme().onSurface);
}

// `style` is a copy, so the theme's own style keeps its colour.
TextStyle tinted(TextStyle style, const QColor &color) {
    style.color = color;
    return style;
}

QColor sessionOk(const AppColorScheme &scheme) { return diffColors(scheme).added; }

// A default-constructed QColor is invalid, so a scheme without the variant falls back to
// onSurface.
QColor sessionSecondary(const AppColorScheme &scheme) {
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

}  // namespace pelto
