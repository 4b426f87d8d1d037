#include "src/util/pty_mailbox.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <chrono>
#include <poll.h>
#include <thread>

namespace pelto::pty2 {
namespace {

using namespace std::chrono_literals;

bool woken(const PtyMailbox &mailbox, int waitMs = 0) {
    pollfd p{mailbox.wakeFd(), POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
}

// The owner here takes only when woken, as a terminal's owner does: a sender that waited without
// waking the owner would wait forever.
TEST(PtyMailbox, ASenderWaitsWhileTheMailboxHoldsMoreThanItsBound) {
    constexpr qsizetype kBound = 1000;
    constexpr int kPieces = 40;
    const auto piece = [](int i) { return QString(100, QChar('a' + i % 26)); };
    PtyMailbox mailbox(kBound);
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
