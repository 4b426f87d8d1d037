/*
 * Follows one key through its life: made on the first watch, shared by the second, dropped with
 * the last pointer and made anew when watched again. The counter tells a new object from a shared
 * one.
 */
#include "shared/core/shared_family.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace pelto;

TEST(SharedFamily, OneObjectPerKeyWhileWatchedThenDropped) {
    SharedFamily<QString, QObject> family;
    int made = 0;
    const auto make = [&made] {
        ++made;
        return new QObject;
    };
    std::shared_ptr<QObject> first = family.watch(QStringLiteral("a"), make);
    std::shared_ptr<QObject> again = family.watch(QStringLiteral("a"), make);
    const std::shared_ptr<QObject> other = family.watch(QStringLiteral("b"), make);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(family.watched(), 2u);

    const QPointer<QObject> dropped(first.get());
    first.reset();
    EXPECT_EQ(family.watched(), 2u);
    again.reset();
    EXPECT_EQ(family.watched(), 1u);
    // Deleted later, so a watcher may let go from inside the object's own signal.
    EXPECT_FALSE(dropped.isNull());
    // No event loop runs in this test, so the deferred deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dropped.isNull());
    family.watch(QStringLiteral("a"), make);
    EXPECT_EQ(made, 3);
}
