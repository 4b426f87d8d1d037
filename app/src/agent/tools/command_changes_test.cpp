// What shell commands changed, told by real git through private repositories: the kinds of
// change, what is left out, the limit on changed files, pruning, and a git that cannot be started.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/tools/command_changes.h"
#include "testing/git_test_repository.h"
#include "testing/log_capture.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::tools;
using testing_support::LogCapture;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

class CommandChangesTest : public ::testing::Test {
protected:
    CommandChangesTest() {
        folder = env.root() + QStringLiteral("/project");
        write("edit.txt", "before\n");
        write("delete.txt", "bye\n");
        write("binary.bin", QByteArray("a\0b", 3));
    }

    void write(const QString &relative, const QByteArray &content) const {
        env.writeFile(QStringLiteral("project/") + relative, content);
    }

    std::optional<CommandMark> mark() { return runTask(changes.mark(folder)); }
    std::vector<FileChange> since(const CommandMark &at) { return runTask(changes.since(at)); }

    TestEnvironment env;
    QString folder;
    CommandChanges changes{env.root() + QStringLiteral("/checkpoints")};
};

}  // namespace

TEST_F(CommandChangesTest, AddedEditedAndDeletedFilesComeBackWithTheirTexts) {
    const std::optional<CommandMark> before = mark();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->gitDir, changes.repositoryFor(folder));
    EXPECT_TRUE(before->gitDir.startsWith(env.root() + QStringLiteral("/checkpoints/")));
    QFile exclude(before->gitDir + QStringLiteral("/info/exclude"));
    ASSERT_TRUE(exclude.open(QIODevice::ReadOnly));
    EXPECT_EQ(exclude.readAll(), "node_modules/\n.dart_tool/\nPods/\nDerivedData/\n.gradle/\n.venv/\nvenv/\n");

    write("new.txt", "hello\n");
    write("edit.txt", "after\n");
    QFile::remove(folder + QStringLiteral("/delete.txt"));
    write("binary.bin", QByteArray("c\0d", 3));
    write("latin1.txt", "caf\xe9\n");
    write("big.txt", QByteArray(CommandChanges::maxBlobBytes + 1, 'x'));
    write("node_modules/pkg/index.js", "module.exports = 1;\n");

    const std::vector<FileChange> found = since(*before);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (FileChange{folder + QStringLiteral("/delete.txt"), QStringLiteral("bye\n"), QString(), true,
                                    std::nullopt}));
    EXPECT_EQ(found[1], (FileChange{folder + QStringLiteral("/edit.txt"), QStringLiteral("before\n"),
                                    QStringLiteral("after\n"), false, std::nullopt}));
    EXPECT_EQ(found[2], (FileChange{folder + QStringLiteral("/new.txt"), std::nullopt, QStringLiteral("hello\n"), false,
                                    std::nullopt}));

    // Nothing changed since: the trees are equal.
    const std::optional<CommandMark> again = mark();
    ASSERT_TRUE(again);
    EXPECT_TRUE(since(*again).empty());

    // A rename is a deletion and an addition.
    QFile::rename(folder + QStringLiteral("/new.txt"), folder + QStringLiteral("/renamed.txt"));
    const std::vector<FileChange> renamed = since(*again);
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_TRUE(renamed[0].path.endsWith("/new.txt") && renamed[0].deleted);
    EXPECT_TRUE(renamed[1].path.endsWith("/renamed.txt") && !renamed[1].oldContent);
}

// A command that changes nothing leaves git's index file as it was, and the tree written from it
// before is taken again without asking git; the steps are counted through a git that notes its
// arguments before it runs the real one.
TEST_F(CommandChangesTest, ACommandThatChangesNothingCostsOneStagingBeforeAndOneAfter) {
    const QString calls = env.root() + QStringLiteral("/calls.txt");
    const QString wrapper = env.writeFile(
        "noting-git", "#!/bin/sh\nfor a in \"$@\"; do case $a in add|write-tree|diff-tree) echo $a >> \"" +
                          calls.toUtf8() + "\";; esac; done\nexec git \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CommandChanges noted(env.root() + QStringLiteral("/checkpoints"), wrapper);
    const auto stepsOf = [&](auto &&work) {
        QFile::remove(calls);
        work();
        QFile file(calls);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };

    // Files changed within the second the index is written are checked again by every later git
    // run, which may rewrite the index: the project's files are made older than that.
    const auto age = [this](const QString &relative) {
        QFile file(folder + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    };
    for (const char *name : {"edit.txt", "delete.txt", "binary.bin"})
        age(QString::fromLatin1(name));

    // The first staging writes the index, and write-tree writes it again with the trees it made: the
    // tree is taken again only once the index file stays the same around a write-tree.
    std::optional<CommandMark> first;
    EXPECT_EQ(stepsOf([&] { first = runTask(noted.mark(folder)); }), QStringList({"add", "write-tree"}));
    ASSERT_TRUE(first);
    EXPECT_EQ(stepsOf([&] { EXPECT_TRUE(runTask(noted.since(*first)).empty()); }), QStringList({"add", "write-tree"}));
    std::optional<CommandMark> second;
    EXPECT_EQ(stepsOf([&] { second = runTask(noted.mark(folder)); }), QStringList({"add"}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->tree, first->tree);
    EXPECT_EQ(stepsOf([&] { EXPECT_TRUE(runTask(noted.since(*second)).empty()); }), QStringList({"add"}));

    write("edit.txt", "after\n");
    age("edit.txt");
    std::vector<FileChange> found;
    EXPECT_EQ(stepsOf([&] { found = runTask(noted.since(*second)); }), QStringList({"add", "write-tree", "diff-tree"}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].content, "after\n");
}

// Two runs of the app keep one private repository per folder; what one of them staged into it is
// still a change to the other, whose index file is then no longer the one it wrote its tree from.
TEST_F(CommandChangesTest, TwoRunsSharingAPrivateRepositoryEachSeeWhatChanged) {
    CommandChanges other{env.root() + QStringLiteral("/checkpoints")};
    const std::optional<CommandMark> mine = mark();
    const std::optional<CommandMark> theirs = runTask(other.mark(folder));
    ASSERT_TRUE(mine && theirs);
    write("edit.txt", "after\n");
    ASSERT_EQ(runTask(other.since(*theirs)).size(), 1u);
    const std::vector<FileChange> found = since(*mine);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].content, "after\n");
}

TEST_F(CommandChangesTest, ALockLeftByAKilledGitDoesNotStopLaterCommands) {
    const std::optional<CommandMark> before = mark();
    ASSERT_TRUE(before);
    QFile lock(before->gitDir + QStringLiteral("/index.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    write("edit.txt", "after\n");
    const std::vector<FileChange> found = since(*before);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].content, "after\n");
}

TEST_F(CommandChangesTest, ACommandThatChangedTooManyFilesKeepsNone) {
    LogCapture log;
    const std::optional<CommandMark> before = mark();
    ASSERT_TRUE(before);
    for (int i = 0; i <= CommandChanges::maxChangedFiles; ++i)
        write(QStringLiteral("many/%1.txt").arg(i), "x\n");
    EXPECT_TRUE(since(*before).empty());
    EXPECT_TRUE(log.lines.join(u'\n').contains(QStringLiteral("A command changed 201 files in ") + folder +
                                               QStringLiteral("; too many to keep")))
        << log.lines.join(u'\n').toStdString();
}

TEST_F(CommandChangesTest, GitIsLookedForOnTheSearchPathOnlyOnce) {
    ASSERT_TRUE(mark());
    QDir().mkpath(env.root() + QStringLiteral("/empty-bin"));
    env.setVariable("PATH", (env.root() + QStringLiteral("/empty-bin")).toUtf8());
    const std::optional<CommandMark> before = mark();
    ASSERT_TRUE(before);
    write("edit.txt", "after\n");
    const std::vector<FileChange> found = since(*before);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].content, "after\n");
    EXPECT_TRUE(changes.isEnabled());
}

TEST_F(CommandChangesTest, NoMarkForAFolderThatIsGone) {
    EXPECT_FALSE(runTask(changes.mark(env.root() + QStringLiteral("/nowhere"))));
    EXPECT_TRUE(changes.isEnabled());
}

TEST_F(CommandChangesTest, AGitThatCannotStartSwitchesTheFeatureOffForTheRun) {
    LogCapture log;
    CommandChanges missing(env.root() + QStringLiteral("/checkpoints"), env.root() + QStringLiteral("/no/git"));
    EXPECT_FALSE(runTask(missing.mark(folder)));
    EXPECT_FALSE(missing.isEnabled());
    EXPECT_EQ(
        log.lines.join(u'\n').count(QStringLiteral("Commands' changes aren't kept, as Git couldn't be started: ")), 1);
    EXPECT_FALSE(runTask(missing.mark(folder)));
    EXPECT_EQ(log.lines.join(u'\n').count(QStringLiteral("Commands' changes aren't kept")), 1);
    EXPECT_TRUE(missing.takeDisabledNote());
    EXPECT_FALSE(missing.takeDisabledNote());
}

TEST_F(CommandChangesTest, RepositoriesUnusedForAMonthArePrunedAtTheFirstMark) {
    const QString root = env.root() + QStringLiteral("/checkpoints");
    const QString stale = root + QStringLiteral("/0123456789abcdef0123");
    const QString recent = root + QStringLiteral("/abcdefabcdefabcdefab");
    for (const QString &repository : {stale, recent}) {
        testing_support::GitTestRepository made(repository, QStringLiteral("main"), true);
        QFile index(repository + QStringLiteral("/index"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    }
    QFile old(stale + QStringLiteral("/index"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime));
    old.close();

    ASSERT_TRUE(mark());
    EXPECT_FALSE(QDir(stale).exists());
    EXPECT_TRUE(QDir(recent).exists());
}
