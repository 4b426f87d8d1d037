// What deleting chats leaves on disk: chat folders and worktrees, against the real file system and
// real git.
#include "features/chat/chat_folder_cleanup.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/chat_folders.h"
#include "testing/log_capture.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// Makes the folder with one file in it and returns its path, so a test can tell an untouched
// folder from one that was emptied.
QString withFile(const QString &folder) {
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/keep.txt"));
    file.open(QIODevice::WriteOnly);
    file.write("kept\n");
    return folder;
}

// Chat 100 is found by its id alone. Chat 201 has no folder named by its id, but its working
// folder leads to 200, which a remaining chat also works in. Chat 300 leads to its folder by both
// ways, and the upper-case path of the remaining chat still protects it.
TEST(ChatFolderCleanup, DeletesOnlyFoldersNoRemainingChatUses) {
    TestEnvironment env;
    const QString root = *chatFoldersRoot(env.home());
    const QString gone = withFile(root + "/100");
    const QString shared = withFile(root + "/200");
    const QString other = withFile(root + "/300");
    const std::vector<QString> deleted = deleteChatFoldersSync(
        {{"100", std::nullopt}, {"201", shared + "/sub"}, {"300", other}}, {shared + "/deeper", other.toUpper()}, root);
    EXPECT_EQ(deleted, std::vector<QString>{gone});
    EXPECT_FALSE(QDir(gone).exists());
    EXPECT_TRUE(QFile::exists(shared + "/keep.txt"));
    EXPECT_TRUE(QFile::exists(other + "/keep.txt")) << "a remaining chat's folder that differs in case stays";
}

// The ids ".." and "a/b" fail the name check, so neither becomes a path. The id "x" is valid but
// names nothing on disk, which leaves only its working folder in the lower-case lookalike tree to
// be judged.
TEST(ChatFolderCleanup, TouchesOnlyFoldersNamedExactlyAsTheAppNamesThem) {
    TestEnvironment env;
    const QString root = *chatFoldersRoot(env.home());
    const QString lookalike = withFile(env.home() + "/documents/pelto/400");
    // Matching without letter case would take this for the chat's folder.
    const QString real = withFile(root + "/400");
    const std::vector<QString> deleted =
        deleteChatFoldersSync({{"..", std::nullopt}, {"a/b", std::nullopt}, {"x", lookalike}}, {}, root);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(QFile::exists(lookalike + "/keep.txt"));
    EXPECT_TRUE(QFile::exists(real + "/keep.txt"));
}

// Covers a link in both positions: 500 is itself a link, while 600 is a real folder with a link
// inside. Both point to the same target, whose file has to outlive both deletions.
TEST(ChatFolderCleanup, AChatFolderThatIsALinkGoesAsALink) {
    TestEnvironment env;
    const QString root = *chatFoldersRoot(env.home());
    const QString target = withFile(env.root() + "/elsewhere");
    // QFile::link makes no parent folders, so the root has to exist first.
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::link(target, root + "/500"));
    const QString inner = withFile(root + "/600");
    ASSERT_TRUE(QFile::link(target, inner + "/link"));
    const std::vector<QString> deleted =
        deleteChatFoldersSync({{"500", std::nullopt}, {"600", std::nullopt}}, {}, root);
    // The result follows the order in which the removed chats were given.
    EXPECT_EQ(deleted, (std::vector<QString>{root + "/500", root + "/600"}));
    EXPECT_FALSE(QFileInfo(root + "/500").isSymLink());
    EXPECT_TRUE(QFile::exists(target + "/keep.txt"));
}

CreatedChatWorktree madeWorktree(const QString &project, const QString &title) {
    const GitClient git;
    return runTask(createChatWorktree(git, project, title));
}

// The porcelain format names each worktree by its full path, so a plain text search finds it.
QString worktreeList(const ChatScope &scope) {
    return QString::fromUtf8(scope.repository->git({"worktree", "list", "--porcelain"}));
}

// Goes through the controller to check worktrees and chat folders together. "fork" leaves a
// worktree that "source" still uses, "dirty" leaves one with uncommitted work, and "clean" leaves
// one nobody needs. "own" has a chat folder to itself, while "leaver" worked inside the folder
// "stayer" keeps.
TEST(ChatFolderCleanup, DeletingChatsRemovesTheirFoldersAndUnusedWorktrees) {
    ChatScope scope;
    const CreatedChatWorktree sharedTree = madeWorktree(scope.project, QStringLiteral("Shared"));
    const CreatedChatWorktree dirtyTree = madeWorktree(scope.project, QStringLiteral("Dirty"));
    const CreatedChatWorktree cleanTree = madeWorktree(scope.project, QStringLiteral("Clean"));
    // An untracked file is enough for git to count the worktree as changed.
    withFile(dirtyTree.worktree.path + "/uncommitted");
    const QString root = *chatFoldersRoot(scope.env.home());
    const QString ownFolder = withFile(root + "/own");
    const QString usedFolder = withFile(root + "/used");

    std::vector<Conversation> chats;
    for (const auto &[id, tree] : {std::pair{"fork", sharedTree}, std::pair{"source", sharedTree},
                                   std::pair{"dirty", dirtyTree}, std::pair{"clean", cleanTree}}) {
        Conversation chat = scope.chatOf(id);
        chat.worktree = tree.worktree;
        chat.workingDirectory = tree.workingDirectory;
        chats.push_back(chat);
    }
    Conversation own = scope.chatOf("own");
    own.workingDirectory = ownFolder;
    Conversation leaver = scope.chatOf("leaver");
    leaver.workingDirectory = usedFolder + "/sub";
    Conversation stayer = scope.chatOf("stayer");
    stayer.workingDirectory = usedFolder;
    chats.insert(chats.end(), {own, leaver, stayer});
    scope.seed(chats);
    ChatController &controller = scope.start();

    // Has to be in place before the deletion, or the line about the kept worktree could be missed.
    LogCapture log;
    controller.deleteMany({"fork", "dirty", "clean", "own", "leaver"});

    // The folders may go only after deleteMany has returned, so the test waits for them.
    EXPECT_TRUE(waitUntil([&] { return !QDir(cleanTree.worktree.path).exists() && !QDir(ownFolder).exists(); }));
    EXPECT_TRUE(waitUntil([&] {
        return log.lines.join('\n').contains("Kept the worktree " + dirtyTree.worktree.path);
    })) << log.lines.join('\n').toStdString();
    // The checks for what stays come after the waits; made right after deleteMany, they could pass
    // simply because nothing had been deleted yet.
    EXPECT_TRUE(QFile::exists(dirtyTree.worktree.path + "/uncommitted/keep.txt"));
    EXPECT_TRUE(worktreeList(scope).contains(sharedTree.worktree.path)) << "the source chat still works there";
    EXPECT_TRUE(QFile::exists(usedFolder + "/keep.txt"));
}

}  // namespace
