#pragma once
// The round badge that leads the "New chat" row: the new-chat plus on a primary-coloured circle.

#include <QRectF>
#include <QWidget>

#include "shared/theme/app_theme.h"

class QPainter;

namespace pelto {

class NewChatMark : public QWidget {
    Q_OBJECT

public:
    explicit NewChatMark(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {20, 20}; }
    // A 20-px circle with the 15-px plus, centred in `box`.
    static void paint(QPainter &painter, const QRectF &box, const AppColorScheme &scheme);

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace pelto
