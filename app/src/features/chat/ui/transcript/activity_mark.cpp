/*
 * Draws the app's mark with a scale, angle and colour worked out from the activity and the elapsed
 * time alone. No state is kept between calls, so the same time gives the same picture.
 */
#include "features/chat/ui/transcript/activity_mark.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

double periodPhase(std::chrono::duration<double> elapsed, double period) {
    return std::fmod(elapsed.count(), period) / period;
}

QColor waitingAmber(const ThemeData &theme) { return theme.scheme().dark ? QColor(0xFFF0B443) : QColor(0xFFA36A06); }

}  // namespace

// A cosine turned into a smooth rise and fall between 0 and 1. With a period of 2.8 s, 1.4 s is
// phase 0.5, where the cosine is -1 and the result (1 + 1) / 2 = 1.
double ActivityMark::breath(std::chrono::duration<double> elapsed, double periodSeconds) {
    return (1 - std::cos(2 * std::numbers::pi * periodPhase(elapsed, periodSeconds))) / 2;
}

void ActivityMark::paint(QPainter &painter, const QRectF &rect, AgentActivity activity,
                         std::chrono::duration<double> elapsed, bool still, const ThemeData &theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const double side = std::min(rect.width(), rect.height());
    const auto centredSquare = [&](double s) { return QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s); };
    QColor color = theme.accentRed();
    double scale = 1;
    double angle = 0;  // degrees, clockwise
    switch (activity) {
    case AgentActivity::thinking:
        scale = still ? 1 : 0.8 + 0.2 * breath(elapsed, 2.8);
        break;
    case AgentActivity::working:
        angle = still ? 0 : 360 * periodPhase(elapsed, 1.6);
        break;
    case AgentActivity::waiting: {
        const double b = still ? 0 : breath(elapsed, 1.8);
        // As the disc grows from 1 to 1.35 times the side it fades from 0.28 to 0.12. At rest it
        // takes the widest, faintest state.
        const double discScale = still ? 1.35 : 1 + 0.35 * b;
        const double opacity = still ? 0.12 : 0.28 - 0.16 * b;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(waitingAmber(theme), opacity));
        painter.drawEllipse(centredSquare(side * discScale));
        color = waitingAmber(theme);
        scale = 0.8;
        break;
    }
    case AgentActivity::retrying:
        // The negative angle turns the mark anticlockwise, against the working look.
        angle = still ? 0 : -360 * periodPhase(elapsed, 4);
        color = theme.scheme().onSurfaceVariant;
        break;
    }
    // Moving the origin to the centre and back makes the mark turn about its own middle.
    painter.translate(centre);
    painter.rotate(angle);
    painter.translate(-centre);
    AppMark::paintMark(painter, centredSquare(side * scale), color);
    painter.restore();
}

}  // namespace pelto
