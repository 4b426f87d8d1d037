/*
 * Checks when an edge counts as hiding content and how its fade runs in time. Times are passed in
 * by hand, so the timed cases never wait. The motion flags are set through a static call and
 * outlast a test, so the timed cases set them first.
 */
#include "features/chat/ui/message/overflow_fades.h"

#include <gtest/gtest.h>

#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using Edge = OverflowFades::Edge;
using std::chrono::milliseconds;

TEST(OverflowFades, HiddenContentIsMoreThanHalfAPixelAway) {
    struct Case {
        qreal position;
        bool start;
        bool end;
    };
    // Scrolled between 0 and 200.
    const Case cases[] = {{0, false, true},     {0.5, false, true},  {0.6, true, true},
                          {199.5, true, false}, {199.4, true, true}, {200, true, false}};
    // The margin is strict: 0.5 still counts as at the start and 199.5 as at the end, while 0.6
    // and 199.4 hide content on both sides.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        OverflowFades fades;
        fades.update(c.position, 0, 200);
        EXPECT_EQ(fades.hidden(Edge::start), c.start);
        EXPECT_EQ(fades.hidden(Edge::end), c.end);
    }
    // Code that fits hides nothing at either end.
    OverflowFades fits;
    EXPECT_FALSE(fits.update(0, 0, 0));
    EXPECT_FALSE(fits.hidden(Edge::start) || fits.hidden(Edge::end));
}

TEST(OverflowFades, EachFadeComesAndGoesOverAHundredAndTwentyMilliseconds) {
    AppTheme::setMotionFlags(false, false);
    const auto t0 = OverflowFades::Clock::now();
    OverflowFades fades;
    ASSERT_TRUE(fades.update(0, 0, 200, t0));
    EXPECT_EQ(fades.opacity(Edge::end, t0), 0);
    EXPECT_NEAR(fades.opacity(Edge::end, t0 + milliseconds(60)), 0.5, 0.01);
    EXPECT_TRUE(fades.animating(t0 + milliseconds(60)));
    EXPECT_EQ(fades.opacity(Edge::end, t0 + milliseconds(120)), 1);
    EXPECT_FALSE(fades.animating(t0 + milliseconds(120)));
    EXPECT_EQ(fades.opacity(Edge::start, t0 + milliseconds(120)), 0);

    // Scrolled to the end: the start fade comes in while the end fade goes from full. Scrolled back
    // halfway through, the end fade turns round from where it stands.
    const auto t1 = t0 + milliseconds(200);
    EXPECT_TRUE(fades.update(200, 0, 200, t1));
    EXPECT_NEAR(fades.opacity(Edge::start, t1 + milliseconds(60)), 0.5, 0.01);
    // The end fade leaves from 1; 30 of 120 ms take a quarter of it away.
    EXPECT_NEAR(fades.opacity(Edge::end, t1 + milliseconds(30)), 0.75, 0.01);
    const auto t2 = t1 + milliseconds(60);
    EXPECT_TRUE(fades.update(100, 0, 200, t2));
    // At t2 the end fade stands at 0.5, and half the duration then covers half of the remaining
    // 0.5, which gives 0.75.
    EXPECT_NEAR(fades.opacity(Edge::end, t2 + milliseconds(60)), 0.5 + 0.5 * 0.5, 0.01);
    EXPECT_FALSE(fades.update(100, 0, 200, t2 + milliseconds(1))) << "no change, no new fade";
}

TEST(OverflowFades, ReducedMotionShowsAndHidesAtOnce) {
    AppTheme::setMotionFlags(false, true);
    const auto now = OverflowFades::Clock::now();
    OverflowFades fades;
    fades.update(50, 0, 200, now);
    EXPECT_EQ(fades.opacity(Edge::start, now), 1);
    EXPECT_EQ(fades.opacity(Edge::end, now), 1);
    EXPECT_FALSE(fades.animating(now));
    // Puts ordinary motion back for tests that run later in the same process.
    AppTheme::setMotionFlags(false, false);
}

}  // namespace
}  // namespace pelto
