#include "shared/theme/app_style.h"

#include <QEvent>
#include <QPainterPath>
#include <QStyleFactory>
#include <QWidget>

namespace pelto {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return 500;
    case SH_ToolTip_FallAsleepDelay:
        return 1500;
    case SH_FocusFrame_AboveWidget:
    case SH_ItemView_ShowDecorationSelected:
        return 1;
    case SH_ComboBox_Popup:
        return 0;  // the menu opens below the field, not over it
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void AppStyle::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    // Tooltips and menus are windows of their own; a mask rounds them where the window system
    // can't blend transparent corners.
    if (widget->inherits("QTipLabel") || widget->inherits("QMenu")) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

bool AppStyle::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        auto *window = static_cast<QWidget *>(watched);
        const qreal radius = window->inherits("QMenu") ? 12 : 6;  // as the style sheet rounds them
        QPainterPath shape;
        shape.addRoundedRect(QRectF(window->rect()), radius, radius);
        window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    return QProxyStyle::eventFilter(watched, event);
}

}  // namespace pelto
