/*
 * Covers its host with a child widget that follows the host's size and holds one view. It ends
 * either through pop() or by being destroyed with its host, and popped_ makes both ways together
 * run the callback once.
 */
#include "app/home/panel_page.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "shared/theme/app_theme.h"

namespace pelto {

PanelPage::PanelPage(QWidget *host, std::function<void()> onPopped) : QWidget(host), onPopped_(std::move(onPopped)) {
    setObjectName(QStringLiteral("panelPage"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(host->rect());
    // No layout places the page, so it watches the host for resizes.
    host->installEventFilter(this);
    raise();
    show();
}

PanelPage::~PanelPage() {
    // Reached without pop() when the host or another owner deletes the page.
    if (!popped_ && onPopped_) {
        popped_ = true;
        onPopped_();
    }
}

void PanelPage::setView(QWidget *view) {
    // Deleted later, since the old view may be the one whose event led here.
    if (view_)
        view_->deleteLater();
    view_ = view;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
    view->setFocus(Qt::OtherFocusReason);
}

void PanelPage::pop() {
    if (popped_)
        return;
    // Set before the callback, so a second pop() from within it does nothing and the destructor
    // stays quiet.
    popped_ = true;
    hide();
    deleteLater();
    if (onPopped_)
        onPopped_();
}

bool PanelPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PanelPage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), AppTheme::current().scheme().surface); }

void PanelPage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelPage::resizeEvent(QResizeEvent *) {
    if (view_)
        view_->setGeometry(rect());
}

}  // namespace pelto
