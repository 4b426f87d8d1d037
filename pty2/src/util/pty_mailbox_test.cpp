#include "src/util/pty_mailbox.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <chrono>
#include <functional>
#include <poll.h>
#include <thread>

namespace pelto::pty2 {
namespace {

using namespace std::chrono_literals;

bool woken(const PtyMailbox &mailbox, int waitMs = 0) {
    pollfd p{mailbox.wakeFd(), POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
}

// A clock that only moves when the test moves it.
struct ManualClock {
    PtyMailbox::Clock::time_point now{std::chrono::seconds(100)};
    std::function<PtyMailbox::Clock::time_point()> source() {
        return [this] { return now; };
    }
};

TEST(PtyMailbox, OutputAfterAQuietSpellWakesAtOnceAndAStreamAtThePace) {
    ManualClock clock;
    PtyMailbox mailbox(PtyMailbox::kHeldTextBound, clock.source());
    mailbox.sendText("a");
    EXPECT_TRUE(woken(mailbox));
    EXPECT_EQ(mailbox.take().text, "a");
    EXPECT_FALSE(woken(mailbox));

    // Within the pace of the last wake-up: held back until it is due.
    clock.now += 500us;
    mailbox.sendText("b");
    mailbox.sendText("c");
    EXPECT_FALSE(woken(mailbox));
    EXPECT_EQ(mailbox.msUntilDeferredWake(), 2);  // 1.5 ms, rounded up
    mailbox.wakeIfDue();
    EXPECT_FALSE(woken(mailbox));
    clock.now += 1500us;
    EXPECT_EQ(mailbox.msUntilDeferredWake(), 0);
    mailbox.wakeIfDue();
    EXPECT_TRUE(woken(mailbox));
    EXPECT_EQ(mailbox.msUntilDeferredWake(), -1);
    EXPECT_EQ(mailbox.take().text, "bc");

    // Text arriving once the pace has passed wakes by itself.
    clock.now += 1ms;
    mailbox.sendText("d");
    EXPECT_FALSE(woken(mailbox));
    clock.now += 1ms;
    mailbox.sendText("e");
    EXPECT_TRUE(woken(mailbox));
    EXPECT_EQ(mailbox.take().text, "de");

    // The end and the exit code are never held back, and bring held-back text along.
    clock.now += 100us;
    mailbox.sendText("f");
    EXPECT_FALSE(woken(mailbox));
    mailbox.sendEnd();
    EXPECT_TRUE(woken(mailbox));
    const PtyMailbox::Delivery end = mailbox.take();
    EXPECT_EQ(end.text, "f");
    EXPECT_TRUE(end.ended);
    EXPECT_FALSE(end.exitCode);
    mailbox.sendExitCode(3);
    EXPECT_TRUE(woken(mailbox));
    EXPECT_EQ(mailbox.take().exitCode, 3);
}

// The owner here takes only when woken, as a terminal's owner does, and the clock stands still so
// only the bound wakes it: a sender that waited without waking the owner would wait forever.
TEST(PtyMailbox, ASenderWaitsWhileTheMailboxHoldsMoreThanItsBound) {
    constexpr qsizetype kBound = 1000;
    constexpr int kPieces = 40;
    const auto piece = [](int i) { return QString(100, QChar('a' + i % 26)); };
    ManualClock clock;
    PtyMailbox mailbox(kBound, clock.source());
    std::thread sender([&] {
        for (int i = 0; i < kPieces; ++i)
            mailbox.sendText(piece(i));
        mailbox.sendEnd();
    });
    // Releases a sender left waiting by a failure.
    const auto joinSender = qScopeGuard([&] {
        mailbox.detach();
        sender.join();
    });
    QString expected;
    for (int i = 0; i < kPieces; ++i)
        expected += piece(i);

    QString arrived;
    for (bool ended = false; !ended;) {
        ASSERT_TRUE(woken(mailbox, 20000)) << "the owner was never woken; " << arrived.size() << " characters arrived";
        // Let the sender run into the bound before each take.
        std::this_thread::sleep_for(2ms);
        PtyMailbox::Delivery delivery = mailbox.take();
        EXPECT_LE(delivery.text.size() * 2, kBound + piece(0).size() * 2);
        arrived += delivery.text;
        ended = delivery.ended;
    }
    EXPECT_EQ(arrived, expected);
}

// Whether the owner goes away or only stops listening, a sender waiting for room goes on, and text
// is dropped from then on. Only a detached mailbox drops the end as well.
TEST(PtyMailbox, DetachingOrDroppingTextReleasesAWaitingSender) {
    struct Case {
        const char *name;
        void (PtyMailbox::*release)();
        bool endDelivered;
    } cases[] = {
        {"detach", &PtyMailbox::detach, false},
        {"drop text", &PtyMailbox::dropText, true},
    };
    for (const Case &c : cases) {
        PtyMailbox mailbox(100);
        mailbox.sendText(QString(100, 'x'));
        std::thread sender([&] {
            mailbox.sendText("waits for room");
            mailbox.sendEnd();
        });
        std::this_thread::sleep_for(20ms);
        (mailbox.*c.release)();
        sender.join();
        const PtyMailbox::Delivery delivery = mailbox.take();
        EXPECT_TRUE(delivery.text.isEmpty()) << c.name;
        EXPECT_EQ(delivery.ended, c.endDelivered) << c.name;
    }
}

}  // namespace
}  // namespace pelto::pty2
