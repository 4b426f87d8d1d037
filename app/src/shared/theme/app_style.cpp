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
    // Tooltips are windows of their own; a mask rounds them where the window system can't blend.
    if (widget->inherits("QTipLabel")) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

bool AppStyle::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        auto *tip = static_cast<QWidget *>(watched);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(tip->rect()), 6, 6);
        tip->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    return QProxyStyle::eventFilter(watched, event);
}

}  // namespace pelto
