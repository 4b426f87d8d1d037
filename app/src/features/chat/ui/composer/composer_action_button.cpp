/*
 * Works out what the composer's round button offers and paints it by hand. A call to set() stores
 * the action, derives the enabled state, tooltip and spinner from it and the flags, and restarts
 * the entrance animation when the look changes. The animation writes its progress to appear_ and
 * asks for a repaint, and paintEvent() turns that into opacity and size. Painting reads the
 * enabled state as well as the action, so both have to be current before the repaint.
 */
#include "features/chat/ui/composer/composer_action_button.h"

#include <QPainter>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/progress_spinner.h"

namespace pelto {

// No duration is given here, because set() asks the theme for it at each start. The 14-pixel
// spinner sits at (34 - 14) / 2 = 10 on both axes, the middle of the circle.
ComposerActionButton::ComposerActionButton(QWidget *parent) : QAbstractButton(parent) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    switcher_ = new QVariantAnimation(this);
    switcher_->setStartValue(0.0);
    switcher_->setEndValue(1.0);
    switcher_->setEasingCurve(QEasingCurve::OutCubic);
    connect(switcher_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        appear_ = value.toReal();
        update();
    });
    spinner_ = new ProgressSpinner(this, 14, 2);
    spinner_->move((kSize - 14) / 2, (kSize - 14) / 2);
    spinner_->hide();
}

// Send and stop keep their icon even while sending_ is true.
bool ComposerActionButton::showsProgress() const {
    return sending_ &&
           (action_ == ComposerAction::run || action_ == ComposerAction::remember || action_ == ComposerAction::queue);
}

void ComposerActionButton::set(ComposerAction action, bool canSend, bool sendsQueued, bool sending) {
    action_ = action;
    sending_ = sending;
    // Stop can be pressed whatever the draft holds. Send also accepts a waiting queued message
    // with an empty draft, while run, remember and queue need canSend.
    const bool enabled = action == ComposerAction::stop ||
                         (action == ComposerAction::send && (canSend || sendsQueued)) ||
                         (action != ComposerAction::send && canSend);
    setEnabled(enabled);
    const AppLocalizations &texts = AppLocalizations::current();
    switch (action) {
    case ComposerAction::run:
        setToolTip(texts.composerRunTooltip());
        break;
    case ComposerAction::remember:
        setToolTip(texts.composerRememberTooltip());
        break;
    case ComposerAction::queue:
        setToolTip(texts.composerQueueTooltip());
        break;
    case ComposerAction::stop:
        setToolTip(texts.composerStop() + QStringLiteral(" (Esc)"));
        break;
    case ComposerAction::send:
        setToolTip(sendsQueued && enabled ? texts.composerSendNow() : texts.composerSend());
        break;
    }
    setAccessibleName(toolTip());
    // The flag counts for send alone, whose look differs between outlined and filled. Going from
    // {send, false} to {send, true} animates, while a changed canSend under queue does not.
    const std::pair<ComposerAction, bool> key{action,
                                              action == ComposerAction::send ? (canSend || sendsQueued) : false};
    if (shown_ != key) {
        const bool first = !shown_;
        shown_ = key;
        const int duration = AppTheme::movement(this, 160);
        // The first state, a hidden button or a zero duration shows the button at full size at
        // once.
        if (!first && duration > 0 && isVisible()) {
            switcher_->stop();
            switcher_->setDuration(duration);
            switcher_->start();
        } else
            appear_ = 1;
    }
    const AppColorScheme &scheme = AppTheme::current().scheme();
    spinner_->setColor(scheme.onPrimary);
    spinner_->setVisible(showsProgress());
    update();
}

void ComposerActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.setOpacity(appear_);
    // At appear_ 0.5 the scale is 0.8. Moving the origin to the centre and back makes the button
    // grow from its middle instead of its corner.
    const qreal scale = 0.6 + 0.4 * appear_;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A colour left invalid means that part is not drawn: the outlined look has no fill, the
    // others no border.
    QColor fill, side, ink;
    char16_t icon = AppIcons::send;
    switch (action_) {
    case ComposerAction::run:
        icon = AppIcons::terminal;
        break;
    case ComposerAction::remember:
        icon = AppIcons::memory;
        break;
    case ComposerAction::queue:
        icon = AppIcons::queue;
        break;
    case ComposerAction::stop:
        icon = AppIcons::stop;
        break;
    case ComposerAction::send:
        break;
    }
    if (action_ == ComposerAction::stop) {
        fill = scheme.secondaryContainer;
        ink = scheme.onSecondaryContainer;
    } else if (outlined()) {
        side = scheme.outlineVariant;
        ink = scheme.onSurfaceVariant;
        ink.setAlphaF(0.5);
    } else if (isEnabled()) {
        fill = scheme.primary;
        ink = scheme.onPrimary;
    } else {
        fill = scheme.onSurface;
        fill.setAlphaF(0.12);
        ink = scheme.onSurface;
        ink.setAlphaF(0.38);
    }
    if (isDown() && fill.isValid())
        fill = fill.darker(110);
    painter.setPen(side.isValid() ? QPen(side, 1) : Qt::NoPen);
    painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    painter.drawEllipse(circle);
    // The spinner is a child widget over the middle of the circle, so the icon must stay out of
    // its place.
    if (showsProgress())
        return;
    const qreal glyph = 18;
    AppIcons::paint(painter, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), icon, ink);
}

}  // namespace pelto
