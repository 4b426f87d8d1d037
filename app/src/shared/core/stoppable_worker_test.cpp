/*
 * Drives runStoppable through its outcomes: a value, an error from the work, the time limit, a
 * completed stop and a failed stop. Where the work is stopped, the elapsed time is held well below
 * what the work or the limit would take, which shows that the caller did not wait for either.
 */
#include "shared/core/stoppable_worker.h"

#include "testing/wait.h"
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using pelto::IsolateStoppedError;
using pelto::RemoteError;
using pelto::StopToken;

namespace {

TEST(RunStoppable, ReturnsTheWorksValueFromAnotherThread) {
    const auto caller = std::this_thread::get_id();
    // The work yields -1 when it runs on the caller's thread, so 42 proves both the value and the
    // separate thread.
    const int value = testing_support::runTask(pelto::runStoppable<int>(
        [caller](const StopToken &) { return std::this_thread::get_id() == caller ? -1 : 42; }));
    EXPECT_EQ(value, 42);
    const QString text =
        testing_support::runTask(pelto::runStoppable<QString>([](const StopToken &) { return QStringLiteral("ok"); }));
    EXPECT_EQ(text, "ok");
}

TEST(RunStoppable, WorkThatThrowsComesBackWithItsText) {
    try {
        testing_support::runTask(
            pelto::runStoppable<int>([](const StopToken &) -> int { throw std::runtime_error("bad regex"); }));
        FAIL();
    } catch (const RemoteError &e) {
        EXPECT_EQ(e.description(), "bad regex");
        EXPECT_STREQ(e.what(), "bad regex");
    }
}

// Over its limit the caller gets the time-out on time, also when the work ignores its token: the
// caller never waits for the thread.
TEST(RunStoppable, TooLongWorkEndsWithTheTimeOutWithinASecond) {
    for (bool cooperative : {true, false}) {
        // Shared with the work rather than captured by reference: the uncooperative worker runs on
        // for about 3 s, past the end of this pass.
        auto stoppedSeen = std::make_shared<std::atomic_bool>(false);
        QElapsedTimer clock;
        clock.start();
        try {
            testing_support::runTask(pelto::runStoppable<int>(
                [cooperative, stoppedSeen](const StopToken &token) {
                    // Ten times the 300 ms limit, so the limit is reached first even when the
                    // token is ignored.
                    const auto end = std::chrono::steady_clock::now() + 3s;
                    while (std::chrono::steady_clock::now() < end) {
                        if (token.stopRequested()) {
                            stoppedSeen->store(true);
                            if (cooperative)
                                return 0;
                        }
                        std::this_thread::sleep_for(1ms);
                    }
                    return 1;
                },
                std::nullopt, 300ms));
            FAIL() << "should have timed out";
        } catch (const IsolateStoppedError &e) {
            EXPECT_TRUE(e.timedOut());
            EXPECT_EQ(e.message(), "The work took too long and was stopped.");
        }
        const qint64 elapsed = clock.elapsed();
        // The lower bound leaves 5 ms for timer rounding; the upper one is a second over the
        // limit, yet far short of the 3 s of work.
        EXPECT_GE(elapsed, 295);
        EXPECT_LT(elapsed, 1300) << "cooperative=" << cooperative;
        if (cooperative) {
            // The caller may get its time-out before the worker next looks at the token, so the
            // worker is given time for many of its 1 ms polls.
            std::this_thread::sleep_for(50ms);
            EXPECT_TRUE(stoppedSeen->load());
        }
    }
}

TEST(RunStoppable, CompletedStopEndsTheWorkAndAFailedStopDoesNothing) {
    QPromise<void> stop;
    stop.start();
    // Completes long before the 5 s limit, so the stop decides the result and timedOut() must be
    // false.
    QTimer::singleShot(100, [&stop] { stop.finish(); });
    QElapsedTimer clock;
    clock.start();
    try {
        testing_support::runTask(pelto::runStoppable<int>(
            [](const StopToken &token) {
                // Nothing but the token ends this loop, so the thread finishes only because a stop
                // also sets the token.
                while (!token.stopRequested())
                    std::this_thread::sleep_for(1ms);
                return 0;
            },
            stop.future(), 5s));
        FAIL();
    } catch (const IsolateStoppedError &e) {
        EXPECT_FALSE(e.timedOut());
        EXPECT_EQ(e.message(), "The work was stopped.");
    }
    EXPECT_LT(clock.elapsed(), 2000);

    QPromise<void> failing;
    failing.start();
    // Fails at 20 ms, while the work still has about 130 ms to run; getting 7 shows that the
    // failure neither ended the run nor replaced its value.
    QTimer::singleShot(20, [&failing] {
        failing.setException(std::make_exception_ptr(std::runtime_error("no")));
        failing.finish();
    });
    const int value = testing_support::runTask(pelto::runStoppable<int>(
        [](const StopToken &) {
            std::this_thread::sleep_for(150ms);
            return 7;
        },
        failing.future(), 5s));
    EXPECT_EQ(value, 7);
}

}  // namespace
