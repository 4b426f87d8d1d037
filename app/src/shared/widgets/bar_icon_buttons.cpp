#include "shared/widgets/bar_icon_buttons.h"

#include "shared/widgets/icon_button.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace pelto {

BarIconButtons::BarIconButtons(QWidget *child, QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    apply(child);
}

void BarIconButtons::apply(QObject *root) {
    auto fix = [this](QObject *object) {
        if (auto *button = qobject_cast<QAbstractButton *>(object);
            button && (qobject_cast<IconButton *>(button) || qobject_cast<QToolButton *>(button))) {
            button->setFixedSize(36, 36);
            if (auto *tool = qobject_cast<QToolButton *>(button))
                tool->setStyleSheet(QStringLiteral("padding: 0;"));
        }
        if (object->isWidgetType())
            object->installEventFilter(this);
    };
    fix(root);
    for (QObject *object : root->findChildren<QObject *>())
        fix(object);
}

bool BarIconButtons::eventFilter(QObject *watched, QEvent *event) {
    // Buttons added later get the same size. A child announced while it is still being built is
    // not a button yet, so it is looked at again once it is polished.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType())
            apply(child);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelto
