/*
 * Paints a strip that runs from the solid surface colour at its outer edge to full transparency at
 * its inner edge.
 */
#include "features/chat/ui/transcript/edge_fade.h"

#include <QLinearGradient>
#include <QPainter>

#include "shared/theme/app_theme.h"

namespace pelto {

EdgeFade::EdgeFade(bool top, QWidget *parent) : QWidget(parent), top_(top) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(top ? 16 : 24);
}

void EdgeFade::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor surface = AppTheme::current().scheme().surface;
    // Starts at the outer edge: from 0 to 16 for the top strip, from 24 up to 0 for the bottom
    // one.
    QLinearGradient gradient(0, top_ ? 0 : height(), 0, top_ ? height() : 0);
    gradient.setColorAt(0, surface);
    gradient.setColorAt(1, withAlpha(surface, 0));
    painter.fillRect(rect(), gradient);
}

}  // namespace pelto
