/*
 * Paints a filled circle with a plus in the middle of a box. The widget's paintEvent hands its own
 * rectangle to the static paint(), which other painting code can call too; it saves and restores
 * the painter, so the caller's state survives.
 */
#include "features/chat/ui/sidebar/new_chat_mark.h"

#include <QPainter>

#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "shared/theme/app_icons.h"

namespace pelto {

NewChatMark::NewChatMark(QWidget *parent) : QWidget(parent) { setFixedSize(20, 20); }

void NewChatMark::paint(QPainter &painter, const QRectF &box, const AppColorScheme &scheme) {
    const QPointF centre = box.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawEllipse(centre, 10.0, 10.0);
    // Half of 15 is 7.5: around a centre of (10, 10) the plus spans 2.5 to 17.5.
    AppIcons::paint(painter, QRectF(centre.x() - 7.5, centre.y() - 7.5, 15, 15), sidebar_icons::plus, scheme.onPrimary);
    painter.restore();
}

void NewChatMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, rect(), AppTheme::current().scheme());
}

}  // namespace pelto
