// Removing worktrees through the controller with real git: a chat's own worktree (every chat of it
// moves back to the main checkout), one from the settings' list with its branch, and folders git
// does not know of, which are deleted only below the app's worktrees folder.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// The porcelain form gives each worktree's path in full, so a test can search the text for it.
QString worktreeList(const ChatScope &scope) {
    return QString::fromUtf8(scope.repository->git({"worktree", "list", "--porcelain"}));
}

QString branchList(const ChatScope &scope) { return QString::fromUtf8(scope.repository->git({"branch"})); }

// Makes the worktree with a git client of its own and no controller, so a test can record it in
// chats before the controller starts.
CreatedChatWorktree madeWorktree(const QString &project, const QString &title) {
    const GitClient git;
    return runTask(createChatWorktree(git, project, title));
}

// A folder with a file in it.
QString folderWithFile(const QString &folder) {
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/keep.txt"));
    file.open(QIODevice::WriteOnly);
    file.write("kept\n");
    return folder;
}

}  // namespace

// Removes the worktree through the first chat only; the second must follow because it records the
// same path.
TEST(ChatWorktrees, RemovingAChatsWorktreeMovesEveryChatOfItBackToTheMainCheckout) {
    ChatScope scope;
    const CreatedChatWorktree created = madeWorktree(scope.project, QStringLiteral("Fix the notes"));
    Conversation first = scope.chatOf("1");
    first.worktree = created.worktree;
    // One chat works in a subfolder and the other at the worktree's top, to show that the part
    // below the top is kept. The test makes no docs folder: only the path matters.
    first.workingDirectory = created.workingDirectory + QStringLiteral("/docs");
    Conversation second = scope.chatOf("2");
    second.worktree = created.worktree;
    second.workingDirectory = created.workingDirectory;
    // Must come before `start`, which loads the chats from disk.
    scope.seed({first, second});
    ChatController &chats = scope.start();
    // Without this, the check after the removal would also pass if the worktree had never been
    // there.
    ASSERT_TRUE(worktreeList(scope).contains(created.worktree.path));

    runTask(chats.removeWorktree(first.id));

    EXPECT_FALSE(worktreeList(scope).contains(created.worktree.path));
    EXPECT_FALSE(QDir(created.worktree.path).exists());
    for (const ConversationPtr &chat : chats.state().conversations) {
        EXPECT_FALSE(chat->worktree);
        EXPECT_TRUE(chat->workingDirectory->startsWith(created.worktree.repository))
            << chat->workingDirectory->toStdString();
    }
    EXPECT_EQ(chats.state().conversation("1")->workingDirectory, created.worktree.repository + QStringLiteral("/docs"));
    EXPECT_TRUE(branchList(scope).contains(created.worktree.branch)) << "the chat's branch stays";
}

// No chat records this worktree, so the removal goes straight to git with the repository given in
// `managed`.
TEST(ChatWorktrees, AManagedWorktreeGoesWithItsBranchWhenAsked) {
    ChatScope scope;
    const CreatedChatWorktree created = madeWorktree(scope.project, QStringLiteral("Try something"));
    ChatController &chats = scope.start();
    ManagedWorktree managed;
    managed.path = created.worktree.path;
    managed.repository = created.worktree.repository;
    managed.branch = created.worktree.branch;

    // True stands for the deleted branch, not just for the removed worktree.
    EXPECT_TRUE(runTask(chats.removeManagedWorktree(managed, true)));

    EXPECT_FALSE(worktreeList(scope).contains(created.worktree.path));
    EXPECT_FALSE(branchList(scope).contains(created.worktree.branch));
}

// No case sets a repository and no chat has a worktree, so each one reaches the branch for folders
// unknown to git.
TEST(ChatWorktrees, AFolderGitDoesNotKnowIsDeletedOnlyWhenForcedAndOnlyBelowTheWorktreesFolder) {
    ChatScope scope;
    ChatController &chats = scope.start();
    const QString worktrees = *worktreesDirectory();
    const QString outside = folderWithFile(scope.env.root() + QStringLiteral("/outside"));
    QDir().mkpath(worktrees + QStringLiteral("/project"));
    // The link lies below the worktrees folder by name, but its target does not.
    QFile::link(outside, worktrees + QStringLiteral("/project/linked"));
    // The order matters: the first case makes the stray folder and must leave it in place for the
    // second to delete. The whole table is built before the loop, so the folder exists from the
    // start.
    const struct {
        const char *name;
        QString path;
        bool force;
        bool deleted;
    } cases[] = {
        {"stray, not forced", folderWithFile(worktrees + QStringLiteral("/project/stray")), false, false},
        {"stray, forced", worktrees + QStringLiteral("/project/stray"), true, true},
        {"outside, forced", outside, true, false},
        {"a link below that leads outside, forced", worktrees + QStringLiteral("/project/linked"), true, false},
        {"the worktrees folder itself, forced", worktrees, true, false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ManagedWorktree managed;
        managed.path = each.path;
        std::optional<QString> failure;
        try {
            // A deletion that works returns false, as no branch goes with it, so only the
            // exception tells a refusal from a success.
            EXPECT_FALSE(runTask(chats.removeManagedWorktree(managed, false, each.force)));
        } catch (const GitDirtyWorktreeError &error) {
            failure = error.message();
        }
        if (each.deleted) {
            EXPECT_FALSE(failure);
            EXPECT_FALSE(QFileInfo::exists(each.path));
        } else {
            // A missing force and a folder outside give the same message, which names the path as
            // the caller gave it, not the link's target.
            EXPECT_EQ(failure, each.path + QStringLiteral(" is not a worktree git knows of."));
        }
    }
    // Holds after both attempts on this folder, the direct one and the one through the link.
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QDir(worktrees).exists());
}
