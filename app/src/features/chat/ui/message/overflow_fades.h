#pragma once
// The fades at the edges of code that scrolls sideways: a strip at the start while code lies
// hidden before it, one at the end while code runs on past it. Each comes and goes over 120 ms
// (at once under reduced motion) rather than flicking on and off as the code is scrolled. The
// fades are plain values kept by the code block, so a block built again takes them over as they
// stand; the block's owner repaints while `animating()` holds.

#include <QColor>
#include <QRectF>
#include <chrono>

class QPainter;

namespace pelto {

class OverflowFades {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr qreal kWidth = 28;
    static constexpr int kFadeMs = 120;
    enum class Edge { start, end };

    // A scroll or a change of the scroll's bounds: content is hidden at the start while the position
    // is more than half a pixel past the least, at the end while it is more than half a pixel short
    // of the most. True when a fade begins to show or to hide.
    bool update(qreal position, qreal least, qreal most, Clock::time_point now = Clock::now());
    bool hidden(Edge edge) const { return edge == Edge::start ? start_.shown : end_.shown; }
    qreal opacity(Edge edge, Clock::time_point now = Clock::now()) const;
    bool animating(Clock::time_point now = Clock::now()) const;

    // Both strips over `area`, from `colour` at the edge to clear towards the middle.
    void paint(QPainter &painter, const QRectF &area, const QColor &colour, Clock::time_point now = Clock::now()) const;

private:
    struct Fade {
        bool shown = false;
        qreal from = 0;  // the opacity when the last change began
        Clock::time_point since{};
        std::chrono::milliseconds duration{0};

        qreal opacity(Clock::time_point now) const;
        bool set(bool show, Clock::time_point now);
    };

    Fade start_;
    Fade end_;
};

}  // namespace pelto
