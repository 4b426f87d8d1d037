/*
 * Delays a widget's tooltip by timing the hover itself. The filter starts a clock when the pointer
 * enters, and Qt's own tooltip event then either shows the tip or arms the timer for the time
 * left. Leaving, hiding or a press clears both, so the next hover counts from zero.
 */
#include "features/chat/ui/session/slow_tooltip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace pelto {

SlowToolTip::SlowToolTip(QWidget *target, std::function<QString()> text)
    : QObject(target), target_(target), text_(std::move(text)) {
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &SlowToolTip::show);
    target->installEventFilter(this);
    target->setAttribute(Qt::WA_Hover);
}

bool SlowToolTip::eventFilter(QObject *watched, QEvent *event) {
    if (watched != target_)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        if (!hovered_.isValid())
            hovered_.start();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
        hovered_.invalidate();
        wait_.stop();
        break;
    case QEvent::ToolTip: {
        at_ = static_cast<QHelpEvent *>(event)->globalPos();
        if (!hovered_.isValid())
            hovered_.start();
        // Qt's own delay counts towards the 800 ms: an event 700 ms after entering leaves 100 on
        // the timer, one at 900 shows at once.
        const qint64 left = kWaitMs - hovered_.elapsed();
        if (left <= 0)
            show();
        else
            wait_.start(int(left));
        return true;
    }
    default:
        break;
    }
    return false;
}

void SlowToolTip::show() {
    const QString plain = text();
    // A pointer that left has stopped the wait already.
    if (plain.isEmpty() || !target_->isVisible())
        return;
    QToolTip::showText(at_, Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal), target_);
}

}  // namespace pelto
