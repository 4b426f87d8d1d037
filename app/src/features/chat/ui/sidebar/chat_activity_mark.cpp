/*
 * Draws a chat's activity either as a widget or straight into a caller's painter, with the same
 * static paint code behind both. The widget paints the still states itself; while a reply is
 * generated it paints nothing and leaves the middle to a child that exists only during that state.
 * The child works out its angle from the clock and its start time, so timer ticks merely request
 * repaints and a late tick never slows the turn. Showing the child, or a style or palette change,
 * reads the motion setting again and starts or stops the timer.
 */
#include "features/chat/ui/sidebar/chat_activity_mark.h"

#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"

namespace pelto {

namespace {

constexpr qint64 kTurnMs = 1000;

}  // namespace

ChatActivityMark::ChatActivityMark(ChatActivity activity, QWidget *parent) : QWidget(parent), activity_(activity) {
    setFixedSize(kWidth, kWidth);
    // The initialiser has already stored the value; this call is what creates the turning child
    // when the first state is generating.
    setActivity(activity);
}

// Setting generating again keeps the existing child, so its start time stays and the arc doesn't
// jump. The child sits at (36 - 12) / 2 = 12 px from the left and top.
void ChatActivityMark::setActivity(ChatActivity activity) {
    activity_ = activity;
    const bool generating = activity == ChatActivity::generating;
    if (generating && !turning_) {
        turning_ = new TurningMark(this);
        turning_->setGeometry((kWidth - kSlot) / 2, (kWidth - kSlot) / 2, kSlot, kSlot);
        // A child added to a parent that is already visible stays hidden until shown, and its show
        // event is what starts the ticker.
        turning_->show();
    } else if (!generating && turning_) {
        delete turning_;
        turning_ = nullptr;
    }
    update();
}

QColor ChatActivityMark::approvalColor(const AppColorScheme &scheme) {
    return scheme.dark ? QColor(0xF0, 0xB4, 0x43) : QColor(0xA3, 0x6A, 0x06);
}

QString ChatActivityMark::tooltip(ChatActivity activity) {
    const AppLocalizations &l10n = AppLocalizations::current();
    switch (activity) {
    case ChatActivity::unread:
        return l10n.sidebarNewReply();
    case ChatActivity::failed:
        return l10n.sidebarReplyFailed();
    case ChatActivity::awaitingApproval:
        return l10n.sidebarNeedsApproval();
    case ChatActivity::none:
    case ChatActivity::generating:
        break;
    }
    return {};
}

void ChatActivityMark::paint(QPainter &painter, const QRectF &box, ChatActivity activity, qreal turn,
                             const AppColorScheme &scheme) {
    const QPointF centre = box.center();
    const QRectF slot(centre.x() - kSlot / 2.0, centre.y() - kSlot / 2.0, kSlot, kSlot);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    switch (activity) {
    case ChatActivity::none:
        break;
    case ChatActivity::unread:
        // A scheme may carry no valid tertiary colour; the dot then takes the secondary one.
        painter.setBrush(scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary);
        painter.drawEllipse(centre, 4.0, 4.0);
        break;
    case ChatActivity::awaitingApproval:
        painter.setBrush(approvalColor(scheme));
        painter.drawEllipse(centre, 4.0, 4.0);
        break;
    case ChatActivity::failed:
        // 15 px, allowed past the 12-px slot up to 16.
        AppIcons::paint(painter, QRectF(centre.x() - 7.5, centre.y() - 7.5, 15, 15), sidebar_icons::warning,
                        scheme.error);
        break;
    case ChatActivity::generating:
        TurningMark::paint(painter, slot, turn, scheme.primary);
        break;
    }
    painter.restore();
}

void ChatActivityMark::paintEvent(QPaintEvent *) {
    if (activity_ == ChatActivity::generating)
        return;  // the turning mark paints itself
    QPainter painter(this);
    paint(painter, rect(), activity_, 0, AppTheme::current().scheme());
}

bool ChatActivityMark::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        const QString text = tooltip(activity_);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, this);
        // Handled even when the text is empty, so the event doesn't travel on and bring up a
        // parent's tooltip over this mark.
        return true;
    }
    return QWidget::event(event);
}

TurningMark::TurningMark(QWidget *parent) : QWidget(parent) {
    // The mouse goes through to the parent, which answers the tooltip request.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its own opaque-free layer: a tick repaints this widget's 12 px and nothing around it.
    setAttribute(Qt::WA_NoSystemBackground);
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    startedMs_ = QDateTime::currentMSecsSinceEpoch();
}

qreal TurningMark::phaseAt(qint64 elapsedMs) {
    if (AppTheme::reduceMotion())
        return 0;
    // The remainder drops whole turns: 2250 ms gives 250 / 1000 = 0.25. The cast comes before the
    // division, which would otherwise be integer and give 0.
    return qreal(elapsedMs % kTurnMs) / kTurnMs;
}

void TurningMark::paint(QPainter &painter, const QRectF &slot, qreal turn, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a 9 px ring in a 12 px slot, with room for the half of the 1.8 px stroke
    // that falls outside it.
    const QRectF ring = slot.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(withAlpha(color, 0.25), 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    QPen arc(color, 1.8);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles counter-clockwise in 1/16 degrees; the arc turns clockwise.
    const int start = int(std::lround((90 - turn * 360) * 16));
    painter.drawArc(ring, start, -100 * 16);
    painter.restore();
}

void TurningMark::followMotionSetting() {
    const bool reduce = AppTheme::reduceMotion(this);
    if (reduce && ticker_.isActive())
        ticker_.stop();
    else if (!reduce && !ticker_.isActive())
        ticker_.start();
    // Needed after a stop too, since no further tick would replace the last turning frame with the
    // resting pose.
    update();
}

void TurningMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const qreal turn = ticker_.isActive() ? phaseAt(QDateTime::currentMSecsSinceEpoch() - startedMs_) : 0;
    paint(painter, rect(), turn, AppTheme::current().scheme().primary);
}

void TurningMark::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    followMotionSetting();
}

void TurningMark::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        followMotionSetting();
}

}  // namespace pelto
