/*
 * Works on a copy of the theme's label style, so changing colour and figures leaves the theme
 * itself untouched.
 */
#include "shared/theme/usage_label_style.h"

namespace pelto {

TextStyle usageLabelStyle(const ThemeData &theme) {
    TextStyle style = theme.text(TextRole::labelSmall);
    const QColor &muted = theme.scheme().onSurfaceVariant;
    style.color = muted.isValid() ? muted : theme.scheme().onSurface;
    style.tabularFigures = true;
    return style;
}

}  // namespace pelto
