// Removing a chat's worktree as the user does, against real git worktrees: a clean one goes at once,
// one with changes asks first, and a locked one ends in git's own sentence.
#include "features/chat/ui/dialogs/remove_chat_worktree.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/toast.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;
using testing_support::waitUntil;

// A chat "w" backed by a real git worktree on disk, with a shown window as the place for dialogs
// and toasts. The worktree is made first, because the conversation has to carry its path and
// working directory before it is seeded and the controller starts.
struct WorktreeChat {
    ChatScope scope;
    CreatedChatWorktree created;
    QWidget window;

    WorktreeChat() {
        const GitClient git;
        created = runTask(createChatWorktree(git, scope.project, QStringLiteral("Fix the notes")));
        Conversation chat = scope.chatOf("w");
        chat.worktree = created.worktree;
        chat.workingDirectory = created.workingDirectory;
        scope.seed({chat});
        scope.start();
        window.resize(900, 600);
        window.show();
    }

    // Looks at the disk rather than at the chat's state, so it proves what git really did.
    bool exists() const { return QDir(created.worktree.path).exists(); }
    QString toast() {
        QWidget *shown = currentToast(&window);
        return shown ? shown->findChild<QLabel *>()->text() : QString();
    }
    // Starts the removal and, when a confirmation shows, presses the named button of it.
    bool remove(const char *answer = nullptr) {
        // The task runs up to its first wait as soon as it is called, and it is kept unfinished
        // here so that the dialog can be found and answered in the meantime.
        QCoro::Task<bool> removing = removeChatWorktree(&window, *scope.chats, created.worktree.branch, "w");
        // Without an answer no dialog is looked for, so the clean and the locked case pass only if
        // the removal ends without a question.
        if (answer) {
            ModalDialog *dialog = nullptr;
            EXPECT_TRUE(waitUntil(
                [&] {
                    dialog = window.findChild<ModalDialog *>(QStringLiteral("confirmDestructive"));
                    return dialog && dialog->isVisible();
                },
                20000));
            if (dialog)
                dialog->findChild<QPushButton *>(QString::fromLatin1(answer))->click();
        }
        return runTask(std::move(removing));
    }
};

TEST(RemoveChatWorktree, ACleanWorktreeGoesWithoutAQuestion) {
    WorktreeChat chat;
    EXPECT_TRUE(chat.remove());
    EXPECT_FALSE(chat.exists());
    EXPECT_EQ(chat.toast(), QStringLiteral("Removed the worktree; %1 is kept to merge or delete from the Git panel")
                                .arg(chat.created.worktree.branch));
    // The removal takes the folder only; the branch must still be listed by the main repository.
    EXPECT_TRUE(chat.scope.repository->git({"branch"}).contains(chat.created.worktree.branch.toUtf8()));
}

TEST(RemoveChatWorktree, AWorktreeWithChangesGoesOnlyWhenTheUserAgrees) {
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "remove anyway" : "cancel");
        // Each answer gets a fresh worktree, since agreeing destroys the one it was asked about.
        WorktreeChat chat;
        // An appended line that is never committed is enough for git to refuse a removal without
        // force.
        QFile changed(chat.created.worktree.path + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(changed.open(QIODevice::Append));
        changed.write("three\n");
        changed.close();
        EXPECT_EQ(chat.remove(agree ? "action" : "cancel"), agree);
        EXPECT_EQ(chat.exists(), !agree);
        if (agree)
            EXPECT_TRUE(chat.toast().startsWith(QStringLiteral("Removed the worktree; ")));
        else
            EXPECT_TRUE(chat.toast().isEmpty());
    }
}

TEST(RemoveChatWorktree, ALockedWorktreeEndsInGitsSentence) {
    WorktreeChat chat;
    // Git refuses to remove a locked worktree, and a single force does not change that, so this
    // failure has to reach the user as a toast instead of a question.
    chat.scope.repository->git({"worktree", "lock", chat.created.worktree.path});
    EXPECT_FALSE(chat.remove());
    EXPECT_TRUE(chat.exists());
    EXPECT_TRUE(chat.toast().startsWith(QStringLiteral("Couldn't remove the worktree: ")))
        << chat.toast().toStdString();
    EXPECT_TRUE(chat.toast().contains(QStringLiteral("locked"))) << chat.toast().toStdString();
}

}  // namespace
}  // namespace pelto
