// What shell commands changed, told by real git through private repositories: the kinds of
// change, what is left out, the limit on changed files, pruning, and a git that cannot be started.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <functional>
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

    // A git that notes which of the steps it is asked for are add, write-tree, diff-tree, status or
    // commit-tree before it runs the real one.
    QString notingGit() const {
        const QString wrapper = env.writeFile(
            "noting-git",
            "#!/bin/sh\nfor a in \"$@\"; do case $a in add|write-tree|diff-tree|status|commit-tree) echo $a >> \"" +
                calls().toUtf8() + "\";; esac; done\nexec git \"$@\"\n");
        EXPECT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return wrapper;
    }
    // The steps the noting git was asked for while `work` ran.
    QStringList stepsOf(const std::function<void()> &work) const {
        QFile::remove(calls());
        work();
        QFile file(calls());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    QString calls() const { return env.root() + QStringLiteral("/calls.txt"); }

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

// Where every step stages the folder, a command that changes nothing leaves git's index file as it
// was, and the tree written from it before is taken again without asking git; the steps are counted
// through a git that notes its arguments before it runs the real one.
TEST_F(CommandChangesTest, ACommandThatChangesNothingCostsOneStagingBeforeAndOneAfter) {
    CommandChanges noted(env.root() + QStringLiteral("/checkpoints"), notingGit(), std::chrono::seconds(15),
                         StatusCheck::never);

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

// A command that changes nothing is told so by one `git status` before it and one after, against
// the tree committed as the private repository's HEAD: nothing is staged and no tree is written.
// The steps are counted through a git that notes its arguments before it runs the real one.
TEST_F(CommandChangesTest, ACommandThatChangesNothingCostsOneStatusBeforeAndOneAfter) {
    if (!folderTimesTellEntryChanges(folder))
        GTEST_SKIP() << "the test folder's file system is not one whose folder times git's cache can trust";
    const QString wrapper = notingGit();
    CommandChanges noted(env.root() + QStringLiteral("/checkpoints"), wrapper);

    // The first mark of a run stages the folder and commits its tree; from then on status answers.
    std::optional<CommandMark> first;
    EXPECT_EQ(stepsOf([&] { first = runTask(noted.mark(folder)); }), QStringList({"add", "write-tree", "commit-tree"}));
    ASSERT_TRUE(first);
    EXPECT_EQ(stepsOf([&] { EXPECT_TRUE(runTask(noted.since(*first)).empty()); }), QStringList({"status"}));
    std::optional<CommandMark> second;
    EXPECT_EQ(stepsOf([&] { second = runTask(noted.mark(folder)); }), QStringList({"status"}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->tree, first->tree);

    // A change is staged, written, committed and compared.
    write("edit.txt", "after\n");
    std::vector<FileChange> found;
    EXPECT_EQ(stepsOf([&] { found = runTask(noted.since(*second)); }),
              QStringList({"status", "add", "write-tree", "commit-tree", "diff-tree"}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].content, "after\n");
    std::optional<CommandMark> third;
    EXPECT_EQ(stepsOf([&] { third = runTask(noted.mark(folder)); }), QStringList({"status"}));
    ASSERT_TRUE(third);
    EXPECT_NE(third->tree, first->tree);

    // A new run knows no HEAD of its own yet; staging the same folder again moves HEAD nowhere.
    CommandChanges restarted(env.root() + QStringLiteral("/checkpoints"), wrapper);
    std::optional<CommandMark> afterRestart;
    EXPECT_EQ(stepsOf([&] { afterRestart = runTask(restarted.mark(folder)); }),
              QStringList({"add", "write-tree", "commit-tree"}));
    ASSERT_TRUE(afterRestart);
    EXPECT_EQ(afterRestart->tree, third->tree);
}

// Whatever a command does, the tree taken after it is the one git stages from the same folder into
// an index of its own, and the changes are the files that differ, whether status or a staging
// found them, and when every step stages the folder. Each case follows the ones before it.
TEST_F(CommandChangesTest, AfterEachKindOfChangeTheTreeIsTheOneGitStages) {
    for (const StatusCheck check : {StatusCheck::whereFolderTimesHold, StatusCheck::never}) {
        const QString name = check == StatusCheck::never ? QStringLiteral("staging") : QStringLiteral("status");
        SCOPED_TRACE(name.toStdString());
        QDir(folder).removeRecursively();
        write("edit.txt", "before\n");
        write("sub/kept.txt", "kept\n");
        QDir().mkpath(folder + QStringLiteral("/empty"));
        CommandChanges checked(env.root() + QStringLiteral("/checkpoints-") + name, QStringLiteral("git"),
                               std::chrono::seconds(30), check);
        const auto markNow = [&] { return runTask(checked.mark(folder)); };
        ASSERT_TRUE(markNow());
        const QString peer = env.root() + QStringLiteral("/peer-") + name + QStringLiteral(".git");
        testing_support::GitTestRepository made(peer, QStringLiteral("main"), true);
        QFile::remove(peer + QStringLiteral("/info/exclude"));
        ASSERT_TRUE(QFile::copy(checked.repositoryFor(folder) + QStringLiteral("/info/exclude"),
                                peer + QStringLiteral("/info/exclude")));
        const auto gitsTree = [&] {
            const QStringList common{QStringLiteral("--git-dir"), peer, QStringLiteral("--work-tree"), folder};
            testing_support::runGit(
                folder, common + QStringList{QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral(".")});
            return QString::fromUtf8(
                       testing_support::runGit(folder, common + QStringList{QStringLiteral("write-tree")}))
                .trimmed();
        };
        const auto setExecutable = [this](const QString &relative) {
            QFile file(folder + u'/' + relative);
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        };

        struct Case {
            const char *what;
            std::function<void()> command;
            QStringList changed;
        };
        const std::vector<Case> cases{
            {"a file in a folder with files", [&] { write("sub/new.txt", "new\n"); }, {"sub/new.txt"}},
            {"a file in a folder that was empty", [&] { write("empty/first.txt", "first\n"); }, {"empty/first.txt"}},
            {"a file in new folders", [&] { write("a/b/deep.txt", "deep\n"); }, {"a/b/deep.txt"}},
            {"a file in an excluded folder", [&] { write("node_modules/pkg/index.js", "x\n"); }, {}},
            {"a new time only",
             [&] {
                 QFile file(folder + QStringLiteral("/edit.txt"));
                 ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                 ASSERT_TRUE(
                     file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
             },
             {}},
            {"a rewrite of the same size", [&] { write("edit.txt", "BEFORE\n"); }, {"edit.txt"}},
            {"an ignore file and a file it hides",
             [&] {
                 write(".gitignore", "*.log\n");
                 write("sub/debug.log", "noise\n");
             },
             {".gitignore"}},
            {"a file made executable", [&] { setExecutable(QStringLiteral("sub/new.txt")); }, {"sub/new.txt"}},
            {"the only file of a folder removed",
             [&] { QFile::remove(folder + QStringLiteral("/empty/first.txt")); },
             {"empty/first.txt"}},
            {"a folder of files removed",
             [&] { QDir(folder + QStringLiteral("/a")).removeRecursively(); },
             {"a/b/deep.txt"}},
            {"nothing", [] {}, {}},
        };
        for (const Case &each : cases) {
            SCOPED_TRACE(each.what);
            const std::optional<CommandMark> before = markNow();
            ASSERT_TRUE(before);
            each.command();
            QStringList changed;
            for (const FileChange &change : runTask(checked.since(*before)))
                changed.append(QDir(folder).relativeFilePath(change.path));
            EXPECT_EQ(changed, each.changed);
            const std::optional<CommandMark> after = markNow();
            ASSERT_TRUE(after);
            EXPECT_EQ(after->tree, gitsTree());
        }
    }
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

TEST(CommandStatus, AnyEntryBesideTheHeadersIsAChange) {
    const QByteArray head = "# branch.oid 0123456789abcdef0123456789abcdef01234567";
    const QString commit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    const struct {
        QByteArray status;
        StatusReading reading;
    } cases[] = {
        {head + '\0' + "# branch.head master" + '\0', {commit, false}},
        {head + '\0' + "? new.txt" + '\0', {commit, true}},
        {head + '\0' + "1 .M N... 100644 100644 100644 0123 0123 edit.txt" + '\0', {commit, true}},
        {QByteArray("# branch.oid (initial)") + '\0' + "# branch.head master" + '\0', {std::nullopt, false}},
        {QByteArray("# branch.oid 0123") + '\0', {std::nullopt, false}},
        {QByteArray(), {std::nullopt, false}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(readStatus(each.status), each.reading) << each.status.toStdString();
}

TEST(CommandStatus, FolderTimesAreTrustedOnLocalFileSystemsOnly) {
    EXPECT_FALSE(folderTimesTellEntryChanges(QStringLiteral("/proc")));
    EXPECT_FALSE(folderTimesTellEntryChanges(QStringLiteral("/no/such/folder")));
    EXPECT_TRUE(folderTimesTellEntryChanges(QStringLiteral("/dev/shm")) || !QDir(QStringLiteral("/dev/shm")).exists());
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
