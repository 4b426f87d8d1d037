#include "shared/theme/tooltip_placement.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace pelto {

namespace {

// Beyond these sizes a target's edge can lie far from the pointer; the tooltip stays near the pointer.
constexpr int kTallTarget = 64;
constexpr int kWideTarget = 320;

QWidget *visibleTipLabel() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    return nullptr;
}

}  // namespace

TooltipPlacement::TooltipPlacement(QObject *parent) : QObject(parent) {}

QPoint TooltipPlacement::bodyPosition(const QRect &target, const QPoint &pointer, const QSize &bodySize,
                                      const QRect &screen) {
    const int centre = target.width() <= kWideTarget ? target.left() + target.width() / 2 : pointer.x();
    int x = centre - bodySize.width() / 2;
    int y = target.height() <= kTallTarget ? target.bottom() + 1 + kGap : pointer.y() + 20;
    if (!screen.isEmpty()) {
        x = std::clamp(x, screen.left() + 4, std::max(screen.left() + 4, screen.right() + 1 - 4 - bodySize.width()));
        // No room below: above the target instead.
        if (y + bodySize.height() > screen.bottom() + 1)
            y = (target.height() <= kTallTarget ? target.top() : pointer.y()) - kGap - bodySize.height();
    }
    return {x, y};
}

bool TooltipPlacement::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Widgets that show tooltips of their own parts (item views, tab bars) answer the event
    // themselves with an empty tooltip of their own; they keep Qt's placement.
    if (widget->toolTip().isEmpty() || !widget->isEnabled())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), widget->toolTipDuration());
    QWidget *tip = visibleTipLabel();
    if (!tip)
        return true;
    const QRect target(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QScreen *screen = widget->screen();
    const QPoint body =
        bodyPosition(target, help->globalPos(), tip->size(), screen ? screen->availableGeometry() : QRect());
    // move() places the frame, which some platforms draw even around a tooltip.
    const QPoint frame = tip->geometry().topLeft() - tip->pos();
    tip->move(body - frame);
    return true;
}

}  // namespace pelto
