// When the poller ticks as the app moves between the front, the background and hidden: at once on
// coming to the front or becoming visible again, never while hidden. The periods are an hour, so
// every tick counted here is one of those at once.
#include "app/notifications/foreground_poller.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using namespace std::chrono_literals;

TEST(ForegroundPoller, TicksAtOnceWhenTheAppComesBackAndNeverWhileHidden) {
    struct Step {
        Qt::ApplicationState state;
        int ticks;  // counted so far
        bool ticking;
    };
    const std::vector<Step> steps = {
        {Qt::ApplicationHidden, 0, false},    {Qt::ApplicationInactive, 1, true}, {Qt::ApplicationActive, 2, true},
        {Qt::ApplicationInactive, 2, true},   {Qt::ApplicationHidden, 2, false},  {Qt::ApplicationActive, 3, true},
        {Qt::ApplicationSuspended, 3, false}, {Qt::ApplicationInactive, 4, true},
    };
    int ticks = 0;
    ForegroundPoller poller(1h, 1h, [&ticks] { ++ticks; });
    for (const Step &step : steps) {
        SCOPED_TRACE(int(step.state));
        poller.setApplicationState(step.state);
        EXPECT_EQ(ticks, step.ticks);
        EXPECT_EQ(poller.isTicking(), step.ticking);
    }
    poller.dispose();
    poller.setApplicationState(Qt::ApplicationActive);
    poller.setApplicationState(Qt::ApplicationHidden);
    poller.setApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(ticks, 4) << "disposed for good";
    EXPECT_FALSE(poller.isTicking());
}

}  // namespace
}  // namespace pelto
