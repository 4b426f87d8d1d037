/*
 * Covers a window by filtering its events: a resize copies the host's new rect before
 * hostResized() runs, and an added child makes the overlay raise itself again.
 */
#include "shared/widgets/window_overlay.h"

#include <QEvent>

namespace pelto {

QWidget *WindowOverlay::hostOf(QWidget *context) { return context ? context->window() : nullptr; }

WindowOverlay::WindowOverlay(QWidget *context) : QWidget(hostOf(context)) {
    // A null context gives no host; the overlay then has no parent to follow.
    if (QWidget *host = parentWidget()) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    // Puts a new overlay above everything the host already holds, older overlays included.
    raise();
}

bool WindowOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            hostResized();
        } else if (event->type() == QEvent::ChildAdded) {
            // Stay above content the window adds after us, but let newer overlays go on top.
            auto *child = static_cast<QChildEvent *>(event)->child();
            if (!qobject_cast<WindowOverlay *>(child))
                raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelto
