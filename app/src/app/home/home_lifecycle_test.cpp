// The page's part in the app's life, over a real chat controller and store with the loopback server
// as the model: closing the window with and without running chats, carrying chats on at the next
// start with its toast, and archiving idle chats with an undo.
#include "app/home/home_lifecycle.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/auto_archive_controller.h"
#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/dialogs/quit_dialog.h"
#include "shared/widgets/toast.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;
using testing_support::waitUntil;
using namespace testing_support;

// The stream breaks off after one text delta with no closing events, and the hang keeps the
// connection open, so the reply counts as running for as long as a test needs it to.
ScriptedResponse stalledAnswer(const QString &text) {
    ScriptedResponse stalled =
        ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta(text)});
    stalled.hangAfterChunks = true;
    return stalled;
}

// A plain window stands in for the home page, with a real lifecycle on it. Members are destroyed
// in reverse order, so the window, which the lifecycle ends with, goes before `archive`, which the
// lifecycle refers to.
struct Page {
    ChatScope &scope;
    AutoArchiveController archive;
    QWidget window;
    HomeLifecycle *lifecycle;
    int terminalsClosed = 0;
    bool exited = false;

    explicit Page(ChatScope &chats) : scope(chats), archive(chats.preferences) {
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        lifecycle = new HomeLifecycle(&window, *scope.chats, archive);
        // Counting the calls lets a test tell a quit that reached the terminals (1) from one the
        // user cancelled (0).
        lifecycle->closeTerminals = [this]() -> QCoro::Task<void> {
            ++terminalsClosed;
            co_return;
        };
        lifecycle->watchWindowClose(&window);
        QObject::connect(lifecycle, &HomeLifecycle::exiting, &window, [this] { exited = true; });
    }
    // Empty while no toast is up, so a test can wait for the text to become non-empty.
    QString toast() {
        QWidget *shown = currentToast(&window);
        return shown ? shown->findChild<QLabel *>()->text() : QString();
    }
    // Looks again on every poll, since the dialog appears some time after the close. A timeout is
    // recorded but does not end the test, so callers check the pointer themselves.
    QuitDialog *quitDialog() {
        QuitDialog *found = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (found = window.findChild<QuitDialog *>()) && found->isVisible(); }, 5000));
        return found;
    }
};

TEST(HomeLifecycle, ClosingWithNothingRunningExitsWithoutAsking) {
    ChatScope scope;
    scope.seed({scope.chatOf("a")});
    scope.start();
    Page page(scope);
    // What is on disk at the moment the app exits; the process ends right after.
    bool savedAtExit = false;
    // The files are read inside the signal itself, so a save that finishes after `exiting` does
    // not count.
    QObject::connect(page.lifecycle, &HomeLifecycle::exiting, &page.window, [&] {
        QDirIterator files(scope.env.root() + QStringLiteral("/chats"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Any one file may hold the renamed chat, whatever order the iterator gives, so the
            // results are joined with or.
            savedAtExit =
                savedAtExit || (file.open(QIODevice::ReadOnly) && file.readAll().contains("Renamed just now"));
        }
    });
    // The close follows with no wait in between, so the new title is on disk at exit only if the
    // quit waits for the chat files.
    scope.chats->rename("a", QStringLiteral("Renamed just now"));
    page.window.close();
    ASSERT_TRUE(waitUntil([&] { return page.exited && !page.window.isVisible(); }, 10000));
    EXPECT_FALSE(page.window.findChild<QuitDialog *>());
    EXPECT_EQ(page.terminalsClosed, 1);
    EXPECT_TRUE(savedAtExit) << "a rename a moment before the quit is in the chat file";
}

TEST(HomeLifecycle, ClosingWhileAReplyRunsAsksFirst) {
    ChatScope scope;
    scope.server.enqueue(stalledAnswer(QStringLiteral("Half")));
    ChatController &chats = scope.start();
    Page page(scope);
    QCoro::Task<void> sending = chats.send(QStringLiteral("Count slowly"));
    // The server must have the request before the window closes, or there might be no running
    // reply to ask about.
    ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));

    page.window.close();
    QuitDialog *dialog = page.quitDialog();
    ASSERT_TRUE(dialog);
    const QList<QLabel *> named = dialog->findChildren<QLabel *>(QStringLiteral("runningChat"));
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named.front()->text(), QStringLiteral("• Count slowly"));
    dialog->cancelButton()->click();
    // That nothing happens cannot be waited for, so a cancelled quit gets 100 ms to show that it
    // went on anyway.
    QTest::qWait(100);
    EXPECT_TRUE(page.window.isVisible());
    EXPECT_FALSE(page.exited);
    EXPECT_FALSE(chats.runningChats().empty()) << "Cancel keeps the reply running";
    EXPECT_EQ(page.terminalsClosed, 0);

    // The second close must ask again: a cancelled quit leaves the window closable.
    page.window.close();
    dialog = page.quitDialog();
    ASSERT_TRUE(dialog);
    dialog->resumeBox()->setChecked(true);
    dialog->quitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page.exited && !page.window.isVisible(); }, 10000));
    EXPECT_EQ(page.terminalsClosed, 1);
    runTask(scope.preferences->reload());
    EXPECT_EQ(scope.preferences->getStringList(QStringLiteral("resume_on_launch.v1")),
              QStringList{*chats.state().selectedId});
    // The stalled answer does not end by itself; stopping it lets the send task finish before the
    // scope goes.
    chats.stop();
    runTask(std::move(sending));
}

TEST(HomeLifecycle, CarriesOnRememberedChatsAtStartWithAToast) {
    ChatScope scope;
    Conversation cut = scope.chatOf("c");
    cut.messages = MessageList({ChatMessage(ChatRole::user, QStringLiteral("Count")),
                                ChatMessage(ChatRole::model, QStringLiteral("One, two"))});
    // The interruption mark is set on a copy, which then replaces index 1, the second of the two
    // messages.
    ChatMessage last = cut.messages.back();
    last.interruption = ReplyInterruption{};
    cut.messages.set(1, last);
    scope.seed({cut});
    runTask(scope.preferences->setStringList(QStringLiteral("resume_on_launch.v1"), {"c"}));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Three.")));
    scope.start();
    Page page(scope);
    page.lifecycle->start();
    ASSERT_TRUE(waitUntil([&] { return !page.toast().isEmpty(); }, 20000));
    EXPECT_EQ(page.toast(), QStringLiteral("Continuing a chat from when Pelto quit"));
    ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 20000));
    EXPECT_TRUE(scope.server.requests().front().body.contains("Your previous reply was cut off"));
}

TEST(HomeLifecycle, ArchivesIdleChatsAtStartWithAnUndo) {
    ChatScope scope;
    // Ten days is past the limit of seven that the toast names and one hour is not, so one chat is
    // archived and the toast uses the singular.
    scope.seed({scope.chatOf("old", std::chrono::hours(24 * 10)), scope.chatOf("new", std::chrono::hours(1))});
    scope.start();
    Page page(scope);
    page.lifecycle->start();
    ASSERT_TRUE(waitUntil([&] { return !page.toast().isEmpty(); }, 20000));
    EXPECT_EQ(page.toast(), QStringLiteral("Archived 1 chat idle for 7 days or more."));
    EXPECT_TRUE(scope.chats->state().conversation("old")->archived);
    EXPECT_FALSE(scope.chats->state().conversation("new")->archived);
    EXPECT_TRUE(undoFromToast());
    EXPECT_FALSE(scope.chats->state().conversation("old")->archived);
}

}  // namespace
}  // namespace pelto
