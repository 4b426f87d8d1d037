/*
 * Exercises the scroller through its public calls alone: a table of wheel events, content that
 * fits, and one drag from press to release. Each test sets the extents first, since the range, and
 * with it the thumb and every movement, comes from them. The wheel events are built by hand, so no
 * widget has to receive them.
 */
#include "shared/widgets/painted_scroller.h"

#include <QWheelEvent>
#include <gtest/gtest.h>

namespace pelto {
namespace {

// Angles are in eighths of a degree, so 120 is one notch, and a negative y turns down. A null
// `pixels` stands for a wheel that reports no pixel motion.
QWheelEvent wheelOf(QPoint angle, Qt::KeyboardModifiers modifiers = {}, QPoint pixels = {}) {
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                       false);
}

TEST(PaintedScroller, AWheelMovesItsOwnAxisAndStopsAtTheEnds) {
    struct Case {
        const char *name;
        Qt::Orientation axis;
        qreal from;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        QPoint pixels;
        bool moved;
        qreal to;
    };
    // 100 shown of 400: the offset runs from 0 to 300; a notch is 60 pixels.
    const Case cases[] = {
        {"down a notch", Qt::Vertical, 0, {0, -120}, {}, {}, true, 60},
        {"up at the start", Qt::Vertical, 0, {0, 120}, {}, {}, false, 0},
        {"down at the end", Qt::Vertical, 300, {0, -120}, {}, {}, false, 300},
        {"down past the end", Qt::Vertical, 280, {0, -120}, {}, {}, true, 300},
        {"a touchpad's pixels", Qt::Vertical, 100, {0, -120}, {}, {0, -7}, true, 107},
        {"sideways is not vertical", Qt::Vertical, 100, {-120, 0}, {}, {}, false, 100},
        {"Shift is not vertical", Qt::Vertical, 100, {0, -120}, Qt::ShiftModifier, {}, false, 100},
        {"tilted right", Qt::Horizontal, 0, {-120, 0}, {}, {}, true, 60},
        {"mostly down is not sideways", Qt::Horizontal, 0, {-30, -120}, {}, {}, false, 0},
        {"Shift turns down sideways", Qt::Horizontal, 0, {0, -120}, Qt::ShiftModifier, {}, true, 60},
        {"left at the start", Qt::Horizontal, 0, {120, 0}, {}, {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaintedScroller scroll(c.axis);
        scroll.setExtents(100, 400);
        scroll.scrollTo(c.from);
        const QWheelEvent event = wheelOf(c.angle, c.modifiers, c.pixels);
        // From 280 a notch asks for 340 and gets 300, which still counts as moved; from 300
        // nothing changes, so the answer is false.
        EXPECT_EQ(scroll.wheel(event), c.moved);
        EXPECT_EQ(scroll.offset(), c.to);
    }
}

TEST(PaintedScroller, ContentThatFitsNeitherScrollsNorShowsAThumb) {
    PaintedScroller scroll(Qt::Horizontal);
    scroll.setExtents(300, 300);
    EXPECT_FALSE(scroll.scrollable());
    EXPECT_TRUE(scroll.thumb(QRectF(0, 0, 300, 5)).isEmpty());
    EXPECT_FALSE(scroll.wheel(wheelOf({-120, 0})));
    // Shrunk content keeps the offset within what is left.
    scroll.setExtents(100, 400);
    scroll.scrollTo(300);
    // The range falls to 250 - 100 = 150, which pulls the offset back from 300 without a call to
    // scrollTo.
    scroll.setExtents(100, 250);
    EXPECT_EQ(scroll.offset(), 150);
}

TEST(PaintedScroller, DraggingTheThumbFollowsThePointer) {
    PaintedScroller scroll(Qt::Vertical);
    scroll.setExtents(100, 400);
    const QRectF track(95, 0, 5, 100);
    const QRectF thumb = scroll.thumb(track);
    // A quarter of the content shows, so the thumb is 100 * 100 / 400 = 25 long, just above
    // kShortestThumb.
    EXPECT_EQ(thumb, QRectF(95, 0, 5, 25));
    EXPECT_FALSE(scroll.press(QPointF(97, 60), track)) << "beside the thumb";
    ASSERT_TRUE(scroll.press(QPointF(97, 10), track));
    // The thumb travels 75 pixels for 300 of content.
    EXPECT_TRUE(scroll.drag(QPointF(97, 35), track));
    // The pointer moved 25 from where it took hold: 25 / 75 * 300 = 100.
    EXPECT_EQ(scroll.offset(), 100);
    scroll.drag(QPointF(97, 500), track);
    EXPECT_EQ(scroll.offset(), 300);
    EXPECT_TRUE(scroll.release());
    EXPECT_FALSE(scroll.drag(QPointF(97, 10), track)) << "no longer held";
    EXPECT_FALSE(scroll.release());
}

}  // namespace
}  // namespace pelto
