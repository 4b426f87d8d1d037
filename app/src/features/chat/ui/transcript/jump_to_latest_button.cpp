/*
 * Draws a round button whose visibility is a scale from 0 to 1, driven by an animation. `setShown`
 * changes the enabled state at once and lets the scale follow, so a shrinking button is still seen
 * but no longer clickable. The widget keeps its fixed size throughout, and just the painting grows
 * or shrinks.
 */
#include "features/chat/ui/transcript/jump_to_latest_button.h"

#include <QPainter>

#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
// Room around the circle for its raised shadow.
constexpr int kJumpShadowRoom = 8;
}  // namespace

JumpToLatestButton::JumpToLatestButton(QWidget *parent) : QAbstractButton(parent) {
    setToolTip(AppLocalizations::current().transcriptJumpToLatest());
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    // The side of 36 plus 8 of shadow room on both sides makes 52.
    setFixedSize(sizeHint());
    // Matches the initial `shown_` and `scale_`; `setShown(false)` on a new button returns early
    // and would not disable it.
    setEnabled(false);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        scale_ = value.toReal();
        update();
    });
}

QSize JumpToLatestButton::sizeHint() const { return {kSide + 2 * kJumpShadowRoom, kSide + 2 * kJumpShadowRoom}; }

void JumpToLatestButton::setShown(bool shown) {
    // Repeated calls with the same value leave a running animation alone.
    if (shown_ == shown)
        return;
    shown_ = shown;
    setEnabled(shown);
    animation_.stop();
    // A duration of zero or less means no movement: the scale jumps straight to its end value.
    const int duration = AppTheme::movement(this, kAnimationMs);
    if (duration <= 0) {
        scale_ = shown ? 1 : 0;
        update();
        return;
    }
    animation_.setDuration(duration);
    // Starts from the current scale, so a change of direction does not jump: hidden at 0.6, the
    // button shrinks from 0.6 to 0.
    animation_.setStartValue(scale_);
    animation_.setEndValue(shown ? 1.0 : 0.0);
    animation_.start();
}

void JumpToLatestButton::paintEvent(QPaintEvent *) {
    if (scale_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::current();
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre and back around the scaling; without this the circle would
    // shrink towards the top left corner.
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    const QRectF circle(kJumpShadowRoom, kJumpShadowRoom, kSide, kSide);
    AppTheme::paintRaisedShadow(painter, circle, 999, theme.scheme());
    const QColor fill = hovered_ ? composited(theme.interaction().hover, theme.scheme().surfaceContainerHigh)
                                 : theme.scheme().surfaceContainerHigh;
    AppTheme::paintContinuous(painter, circle, 999, fill, theme.interaction().standardOutline);
    const qreal icon = 18;
    AppIcons::paint(painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                    TranscriptIcons::jumpDown, theme.scheme().onSurface);
}

void JumpToLatestButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void JumpToLatestButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace pelto
