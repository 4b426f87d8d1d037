/*
 * Draws a glyph button by hand: setters and pointer events store state and ask for a repaint, and
 * paintEvent derives fills and glyph colour from that state and the theme. A change of the enabled
 * state moves fade_ towards 1 or 0.35, which painting applies when a fixed foreground is set. The
 * radius is kept twice, in radius_ and in the focusRadius property, and the two must change
 * together.
 */
#include "shared/widgets/icon_button.h"

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace pelto {

IconButton::IconButton(char16_t glyph, const QString &toolTip, QWidget *parent, int iconSize)
    : QAbstractButton(parent), glyph_(glyph), iconSize_(iconSize), fadeAnimation_(new QVariantAnimation(this)) {
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        fade_ = v.toReal();
        update();
    });
    setToolTip(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRadius", radius_);
    setAttribute(Qt::WA_Hover);
    // A glyph gives no readable text, so the tooltip doubles as the accessible name.
    if (!toolTip.isEmpty())
        setAccessibleName(toolTip);
}

void IconButton::setGlyph(char16_t glyph) {
    glyph_ = glyph;
    update();
}

void IconButton::setIconSize(int size) {
    iconSize_ = size;
    // sizeHint depends on the icon size, so layouts must be told too.
    updateGeometry();
    update();
}

void IconButton::setMirrored(bool mirrored) {
    mirrored_ = mirrored;
    update();
}

void IconButton::setFlipped(bool flipped) {
    flipped_ = flipped;
    update();
}

void IconButton::setFixedColors(const QColor &foreground, const QColor &hover) {
    fixedForeground_ = foreground;
    fixedHover_ = hover;
    update();
}

void IconButton::setRadius(qreal radius) {
    radius_ = radius;
    setProperty("focusRadius", radius_);
    update();
}

void IconButton::setBackground(const QColor &background) {
    background_ = background;
    update();
}

// Six pixels of room on each side: the default icon of 20 asks for 32 by 32.
QSize IconButton::sizeHint() const { return {iconSize_ + 12, iconSize_ + 12}; }

void IconButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        // Buttons over pictures fade when they go out of use, and back.
        const qreal target = isEnabled() ? 1.0 : 0.35;
        fadeAnimation_->stop();
        // Starting from the present value lets a reversal halfway continue without a jump.
        fadeAnimation_->setStartValue(fade_);
        fadeAnimation_->setEndValue(target);
        fadeAnimation_->setDuration(AppTheme::movement(this, 160));
        // A zero duration or a hidden button takes the end value at once.
        if (fadeAnimation_->duration() == 0 || !isVisible())
            fade_ = target;
        else
            fadeAnimation_->start();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void IconButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &s = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Buttons with fixed colours sit on pictures: a disabled one fades as a whole.
    if (fixedForeground_.isValid())
        p.setOpacity(fade_);
    const QRectF shape = QRectF(rect());
    QColor fill = background_;
    if (isChecked())
        fill = s.surfaceContainerHighest;
    // A fixed hover colour also serves the pressed state; themed buttons tell the two apart.
    if (isEnabled() && (hovered_ || isDown())) {
        const QColor over = fixedHover_.isValid()
                                ? fixedHover_
                                : (isDown() ? theme.interaction().highlight : theme.interaction().hover);
        // The base goes down first and the hover colour is painted over it below, so a translucent
        // hover tints the background instead of replacing it.
        AppTheme::paintContinuous(p, shape, radius_, fill.isValid() ? fill : Qt::transparent);
        fill = over;
    }
    if (fill.isValid())
        AppTheme::paintContinuous(p, shape, radius_, fill);
    if (hasFocus() && focusPolicy() != Qt::NoFocus)
        AppTheme::paintContinuous(p, shape, radius_, theme.interaction().focus);

    QColor fg = fixedForeground_.isValid() ? fixedForeground_ : (isChecked() ? s.onSurface : s.onSurfaceVariant);
    // Fixed-colour buttons are left out because fade_ already dims them.
    if (!isEnabled() && !fixedForeground_.isValid())
        fg = withAlpha(s.onSurface, 0.3);
    const QRectF glyphRect((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
    // Inequality acts as exclusive or: a glyph both flipped and mirrored is drawn unturned in a
    // right-to-left layout.
    const bool flip = flipped_ != (mirrored_ && layoutDirection() == Qt::RightToLeft);
    AppIcons::paint(p, glyphRect, glyph_, fg, flip);
}

}  // namespace pelto
