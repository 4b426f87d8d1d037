/*
 * Paints a tile with its glyph, taking both colours from the highlighted flag and reading the
 * theme at each paint instead of storing colours.
 */
#include "shared/widgets/icon_tile.h"

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

#include <QPainter>

namespace pelto {

IconTile::IconTile(char16_t icon, bool highlighted, QWidget *parent)
    : QWidget(parent), icon_(icon), highlighted_(highlighted) {
    setFixedSize(36, 36);
}

void IconTile::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void IconTile::paintEvent(QPaintEvent *) {
    const AppColorScheme &s = AppTheme::current().scheme();
    QPainter p(this);
    AppTheme::paintContinuous(p, QRectF(rect()), 10,
                              highlighted_ ? withAlpha(s.primary, 0.12) : s.surfaceContainerHighest);
    // The fixed size of 36 leaves 9 on each side of the 18 px glyph.
    AppIcons::paint(p, QRectF(9, 9, 18, 18), icon_, highlighted_ ? s.primary : s.onSurfaceVariant);
}

}  // namespace pelto
