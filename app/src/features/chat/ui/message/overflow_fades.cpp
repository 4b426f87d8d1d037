/*
 * Keeps one timed fade for each edge and works out its strength from the clock when asked, so no
 * value is stepped frame by frame. update() decides from the scroll position whether an edge
 * should show and notes when that changed; opacity() reads how far the change has come, and
 * paint() turns it into a gradient.
 */
#include "features/chat/ui/message/overflow_fades.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr qreal kHiddenSlack = 0.5;
}  // namespace

qreal OverflowFades::Fade::opacity(Clock::time_point now) const {
    const qreal target = shown ? 1 : 0;
    // A duration of zero, as in a fresh fade, lands on the target at once and keeps the division
    // below from dividing by zero.
    if (duration.count() <= 0 || now >= since + duration)
        return target;
    const qreal done = std::chrono::duration<qreal>(now - since) / std::chrono::duration<qreal>(duration);
    return from + (target - from) * std::clamp<qreal>(done, 0, 1);
}

bool OverflowFades::Fade::set(bool show, Clock::time_point now) {
    if (show == shown)
        return false;
    // A fade turned round midway goes back from where it stands, over the whole duration.
    from = opacity(now);
    // opacity(now) reads shown, since and duration, so these change only after it.
    shown = show;
    since = now;
    duration = AppTheme::movement(nullptr, std::chrono::milliseconds(kFadeMs));
    return true;
}

bool OverflowFades::update(qreal position, qreal least, qreal most, Clock::time_point now) {
    // Both edges are set before the results are joined; inside one || a change at the start would
    // skip the end.
    const bool atStart = start_.set(position > least + kHiddenSlack, now);
    const bool atEnd = end_.set(position < most - kHiddenSlack, now);
    return atStart || atEnd;
}

qreal OverflowFades::opacity(Edge edge, Clock::time_point now) const {
    return (edge == Edge::start ? start_ : end_).opacity(now);
}

bool OverflowFades::animating(Clock::time_point now) const {
    // A finished fade returns exactly 0 or 1, so the exact comparison does come to an end.
    return start_.opacity(now) != (start_.shown ? 1 : 0) || end_.opacity(now) != (end_.shown ? 1 : 0);
}

void OverflowFades::paint(QPainter &painter, const QRectF &area, const QColor &colour, Clock::time_point now) const {
    auto strip = [&](Edge edge) {
        const qreal shown = opacity(edge, now);
        if (shown <= 0)
            return;
        const bool atStart = edge == Edge::start;
        const qreal edgeX = atStart ? area.left() : area.right();
        QLinearGradient gradient(QPointF(edgeX, 0), QPointF(atStart ? edgeX + kWidth : edgeX - kWidth, 0));
        gradient.setColorAt(0, withAlpha(colour, colour.alphaF() * shown));
        gradient.setColorAt(1, withAlpha(colour, 0));
        painter.fillRect(QRectF(atStart ? edgeX : edgeX - kWidth, area.top(), kWidth, area.height()), gradient);
    };
    strip(Edge::start);
    strip(Edge::end);
}

}  // namespace pelto
