// The list of chats that need the user, as the user meets it: the order and lines of its rows, Enter
// right after it opens, a click, and the dialog with nothing to list.
#include "features/chat/ui/dialogs/attention_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

// The title is made from the id, and a larger `updatedSecs` means a more recently updated chat,
// which the tests use to fix the order.
ConversationPtr chatOf(const QString &id, std::optional<QString> folder, qint64 updatedSecs) {
    Conversation chat;
    chat.id = id;
    chat.title = QStringLiteral("Chat ") + id;
    chat.workingDirectory = std::move(folder);
    chat.updatedAt = QDateTime::fromSecsSinceEpoch(updatedSecs, Qt::UTC);
    return std::make_shared<const Conversation>(std::move(chat));
}

// A shown and active top-level window, so that focus and key presses reach the dialog as they
// would for a user.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(900, 700);
        widget.show();
        QApplication::setActiveWindow(&widget);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
    // Polls for up to five seconds until a dialog under the window is visible. On a timeout the
    // result may be null or a dialog still hidden, and the expectation has then already failed.
    AttentionDialog *dialog() {
        AttentionDialog *found = nullptr;
        EXPECT_TRUE(
            waitUntil([&] { return (found = widget.findChild<AttentionDialog *>()) && found->isVisible(); }, 5000));
        return found;
    }
};

TEST(AttentionDialog, ListsTheChatsInTheOrderGivenWithTheirKindAndFolder) {
    // Failed and finished chats that are archived are left out; a running one stays.
    ChatState state;
    // chatOf() returns a pointer to a const chat, so the test copies the chat to change its
    // fields.
    Conversation archivedFailed = *chatOf("x", std::nullopt, 50);
    archivedFailed.archived = true;
    archivedFailed.error = QStringLiteral("Overloaded");
    Conversation archivedRunning = *chatOf("r", QStringLiteral("/work/app"), 40);
    archivedRunning.archived = true;
    // The trailing slash checks that the subtitle still finds "site".
    Conversation failed = *chatOf("f", QStringLiteral("/work/site/"), 10);
    failed.error = QStringLiteral("Overloaded");
    // The input is deliberately out of order: n1, updated at 20, stands before n2, updated at 30,
    // yet n2 must come out first.
    state.conversations = {chatOf("w", std::nullopt, 60),
                           std::make_shared<const Conversation>(archivedFailed),
                           std::make_shared<const Conversation>(archivedRunning),
                           std::make_shared<const Conversation>(failed),
                           chatOf("n1", std::nullopt, 20),
                           chatOf("n2", std::nullopt, 30)};
    // "w" is both generating and awaiting approval, and must be listed once, as awaiting approval.
    state.generatingIds = {"w", "r"};
    state.awaitingApprovalIds = {"w"};
    state.unreadIds = {"n1", "n2"};
    const std::vector<AttentionEntry> entries = chatsNeedingAttention(state);

    QStringList rows;
    for (const AttentionEntry &entry : entries)
        rows << entry.chat->id + u':' + AttentionDialog::subtitle(entry);
    EXPECT_EQ(rows, (QStringList{"w:Waiting for you to allow", "f:Reply failed or was cut off · site",
                                 "n2:Finished, not yet seen", "n1:Finished, not yet seen", "r:Running · app"}));

    Window window;
    // A QCoro task starts running when it is called, so the dialog is already open here, before
    // anything awaits the task.
    QCoro::Task<std::optional<QString>> asking = AttentionDialog::ask(&window.widget, entries);
    AttentionDialog *dialog = window.dialog();
    ASSERT_TRUE(dialog && dialog->list());
    // Six chats went in; the archived failed one is missing.
    EXPECT_EQ(dialog->list()->count(), 5);
    // No row is chosen first, so this passes only if the dialog itself made the first row current
    // and took the Enter key.
    QTest::keyClick(dialog->list(), Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(asking)), QStringLiteral("w")) << "Enter at once opens the first chat";

    QCoro::Task<std::optional<QString>> again = AttentionDialog::ask(&window.widget, entries);
    dialog = window.dialog();
    ASSERT_TRUE(dialog);
    const QRect third = dialog->list()->visualItemRect(dialog->list()->item(2));
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list. Row 2 is "n2", after "w" and "f".
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(runTask(std::move(again)), QStringLiteral("n2"));
}

TEST(AttentionDialog, SaysSoWhenNothingNeedsTheUser) {
    Window window;
    // No entries at all, so the dialog builds its message in place of the list.
    QCoro::Task<std::optional<QString>> asking = AttentionDialog::ask(&window.widget, {});
    AttentionDialog *dialog = window.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->list());
    const QLabel *none = dialog->findChild<QLabel *>(QStringLiteral("noneNeedsYou"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("No chat needs you right now, and none is running."));
    // Closing by the button never goes through pick(), so the answer is empty.
    dialog->closeButton()->click();
    EXPECT_EQ(runTask(std::move(asking)), std::nullopt);
}

}  // namespace
}  // namespace pelto
