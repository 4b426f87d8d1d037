/*
 * Measures, paints and tracks a small button that is drawn by its owner instead of being a widget.
 * The owner sizes it with naturalSize, places it, forwards pointer events and repaints when hover,
 * leave, press or release returns true. A press only marks the button, and the action runs on the
 * release.
 */
#include "features/chat/ui/transcript/painted_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kButtonPadding = 6;
constexpr int kButtonGap = 6;
}  // namespace

// Without a label the button is square: an icon of 18 gives 18 + 12 = 30 each way. With a label 40
// wide the width is 12 + 18 + 6 + 40 = 76, and the taller of icon and font sets the height.
QSize PaintedButton::naturalSize() const {
    const QFontMetrics metrics(font);
    const int iconSide = glyph ? iconSize : 0;
    if (label.isEmpty())
        return {iconSide + 2 * kButtonPadding, iconSide + 2 * kButtonPadding};
    const int text = metrics.horizontalAdvance(label);
    const int width = 2 * kButtonPadding + iconSide + (glyph ? kButtonGap : 0) + text;
    return {width, std::max(iconSide, metrics.height()) + 2 * kButtonPadding};
}

void PaintedButton::paint(QPainter &painter) const {
    const ThemeData &theme = AppTheme::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid())
        AppTheme::paintContinuous(painter, rect_, 8, fill);
    // The pressed look wins over the hover look, and a button that can't be used shows neither.
    if (usable() && (hovered_ || pressed_))
        AppTheme::paintContinuous(painter, rect_, 8,
                                  pressed_ ? theme.interaction().highlight : theme.interaction().hover);
    // A button with no action keeps its own colour while enabled. The disabled colour is for one
    // that has an action but can't be used, or that is not enabled.
    const QColor ink = usable() || !action ? color : theme.interaction().disabledText;
    const QColor shown = enabled ? ink : theme.interaction().disabledText;
    // A filled button given more room than its content centres it on its fill.
    int x = rect_.left() + kButtonPadding;
    // A filled button 100 wide with content for 76 shifts by 24 / 2 = 12. The lower bound of 0
    // stops a narrower one from shifting left past its padding.
    if (fill.isValid())
        x += std::max(0, rect_.width() - naturalSize().width()) / 2;
    // A lone icon is centred in the whole rectangle, replacing the offset worked out above.
    if (label.isEmpty())
        x = rect_.left() + (rect_.width() - iconSize) / 2;
    if (glyph) {
        AppIcons::paint(painter, QRectF(x, rect_.top() + (rect_.height() - iconSize) / 2.0, iconSize, iconSize), glyph,
                        shown);
        x += iconSize + kButtonGap;
    }
    if (!label.isEmpty()) {
        painter.setFont(font);
        painter.setPen(shown);
        painter.drawText(QRect(x, rect_.top(), rect_.right() - x, rect_.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         label);
    }
    painter.restore();
}

// Icon and tooltip name the layout a click leads to, not the one shown, so the button has to be
// made again after a switch.
PaintedButton diffLayoutToggle(DiffLayout shown, std::function<void()> toggle) {
    const AppLocalizations &texts = AppLocalizations::current();
    const bool split = shown == DiffLayout::split;
    PaintedButton button;
    button.glyph = split ? AppIcons::unified : AppIcons::sideBySide;
    button.iconSize = 18;
    button.color = AppTheme::current().scheme().onSurfaceVariant;
    button.toolTip = split ? texts.diffShowUnified() : texts.diffShowSideBySide();
    button.action = std::move(toggle);
    return button;
}

// True only when the pointer enters or leaves, so moves within the button cause no repaint.
bool PaintedButton::hover(QPoint point) {
    const bool over = contains(point);
    return std::exchange(hovered_, over) != over;
}

bool PaintedButton::leave() { return std::exchange(hovered_, false) || std::exchange(pressed_, false); }

bool PaintedButton::press(QPoint point) {
    if (!contains(point) || !usable())
        return false;
    pressed_ = true;
    return true;
}

// The pressed mark is cleared before the action runs. Releasing outside the button cancels the
// click but still returns true, because the pressed look has to be repainted. Usability is tested
// again since it may have changed after the press.
bool PaintedButton::release(QPoint point) {
    if (!std::exchange(pressed_, false))
        return false;
    if (contains(point) && usable())
        action();
    return true;
}

}  // namespace pelto
