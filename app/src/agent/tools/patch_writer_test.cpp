/*
 * Runs the patch writer against real files in a temporary folder and compares the result JSON, the
 * bytes on disk and the file modes. The failure tests build a path that can't be written, one that
 * breaks while temporaries are made and one that breaks while they are renamed, since the writer
 * handles these in different ways. Others cover the result entries, snapshots, line counts
 * measured against git, and the review text split back into files. Changes are built by hand, so
 * each old content has to match what the test put on disk wherever a rollback is expected to
 * restore it.
 */
#include "agent/tools/patch_writer.h"

#include "agent/tools/line_diff.h"
#include "shared/core/file_system_error.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using pelto::tools::FileChange;
using pelto::tools::PatchDiffFile;
using testing_support::TestEnvironment;

// Returns a marker text when the file can't be opened, which keeps a missing file apart from an
// empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Keeps the permission bits together with setuid, setgid and sticky, and drops the file type. A
// failed stat gives 0, which can't equal the 0755 the tests expect.
mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// The second of three writes fails because its parent folder's path is taken by a file (which
// holds even for root, unlike a read-only folder): the first file, new or existing, is put back,
// the third is never touched.
TEST(PatchWriter, FailedWriteLeavesEveryFileAsItWas) {
    // The two rounds take both ways of putting a file back: an old text is written again, while a
    // file that did not exist before is removed.
    for (const bool firstExists : {true, false}) {
        SCOPED_TRACE(firstExists);
        TestEnvironment env;
        const QString first = env.root() + "/first.txt";
        if (firstExists) {
            // CRLF line ends and the executable bit would show a rollback that changed line
            // endings or replaced the file with default permissions.
            env.writeFile("first.txt", "one\r\ntwo\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(first).constData(), 0755), 0);
        }
        const QString blocker = env.writeFile("blocker", "a file, not a folder\n");
        const QString third = env.writeFile("third.txt", "third\n");
        // The temporary for blocker/second.txt can't be made, so the writer drops all temporaries
        // and goes through the changes one by one. The first is written, the second fails, the
        // third is not begun, and the first is restored from its old content here, not from a copy
        // read off the disk.
        const std::vector<FileChange> changes{
            {first, firstExists ? std::optional<QString>("one\r\ntwo\r\n") : std::nullopt, "changed\n"},
            {blocker + "/second.txt", std::nullopt, "second\n"},
            {third, QString("third\n"), "third changed\n"},
        };
        const Json result = pelto::tools::writeChangesSync(changes);
        ASSERT_TRUE(result.contains("error")) << result.dump();
        const QString sentence = result["error"].get<QString>();
        // The prefix stops at the blocker's own path, so it holds whether the error names the
        // blocker or the file beneath it.
        EXPECT_TRUE(sentence.startsWith("Couldn't write " + QFileInfo(blocker).absoluteFilePath()));
        EXPECT_TRUE(sentence.endsWith("The files the patch changed before it were put back, so nothing changed."));
        if (firstExists) {
            EXPECT_EQ(readAll(first), "one\r\ntwo\r\n");
            EXPECT_EQ(modeOf(first), 0755u);
        } else {
            EXPECT_FALSE(QFileInfo::exists(first));
        }
        EXPECT_EQ(readAll(blocker), "a file, not a folder\n");
        EXPECT_EQ(readAll(third), "third\n");
        // Hidden files are listed so that a leftover temporary would raise the count. Expected are
        // blocker and third.txt, plus first.txt when it existed before.
        EXPECT_EQ(QDir(env.root()).entryList(QDir::Files | QDir::Hidden).size(), firstExists ? 3 : 2);
    }
}

// Every new text is flushed to a temporary before any file is replaced. When a replacement itself
// fails (a folder took the second file's place after the change was planned), the first file is put
// back and no temporary is left behind.
TEST(PatchWriter, AReplacementThatFailsPutsBackWhatWasReplaced) {
    TestEnvironment env;
    const QString first = env.writeFile("first.sh", "#!/bin/sh\necho one\n");
    ASSERT_EQ(::chmod(QFile::encodeName(first).constData(), 0755), 0);
    const QString taken = env.writeFile("taken/inside.txt", "x\n");
    const QString third = env.writeFile("third.txt", "third\n");
    // The temporary for "taken" is a sibling in the root and can be made; it is the rename over a
    // folder that fails. By then first.sh is already replaced and the temporary of third.txt is
    // still waiting, so the writer must both restore and discard.
    const std::vector<FileChange> changes{
        {first, QString("#!/bin/sh\necho one\n"), "#!/bin/sh\necho two\n"},
        {env.root() + "/taken", QString("was a file\n"), "second\n"},
        {third, QString("third\n"), "third changed\n"},
    };
    const Json result = pelto::tools::writeChangesSync(changes);
    ASSERT_TRUE(result.contains("error")) << result.dump();
    EXPECT_TRUE(result["error"].get<QString>().startsWith("Couldn't write " + env.root() + "/taken: "));
    EXPECT_EQ(readAll(first), "#!/bin/sh\necho one\n");
    EXPECT_EQ(modeOf(first), 0755u);
    EXPECT_EQ(readAll(taken), "x\n");
    EXPECT_EQ(readAll(third), "third\n");
    // "taken" is a folder and so not listed; anything beyond these two names would be a temporary
    // left behind.
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), (QStringList{"first.sh", "third.txt"}));
}

// A later change that needs an earlier one on disk first: the file is deleted to make room for a
// folder of the same name.
TEST(PatchWriter, AFileMakesRoomForAFolderOfItsName) {
    TestEnvironment env;
    const QString file = env.writeFile("docs", "one file\n");
    // While docs is still a file, no temporary can be made inside it, so staging fails and the
    // writer falls back to one change after the other. The deletion then runs first and index.md
    // finds room for its folder. Swapping the two changes would make the plan fail.
    const Json result = pelto::tools::writeChangesSync(
        {{file, QString("one file\n"), "", true}, {file + "/index.md", std::nullopt, "# Docs\n"}});
    ASSERT_TRUE(result.contains("files")) << result.dump();
    EXPECT_EQ(readAll(file + "/index.md"), "# Docs\n");
}

TEST(PatchWriter, WritesEveryKindOfChangeAndReportsEachOnce) {
    TestEnvironment env;
    const QString script = env.writeFile("run.sh", "#!/bin/sh\necho old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    const QString source = env.writeFile("old/name.txt", "a\nb\n");
    const QString gone = env.writeFile("gone.txt", "x\ny\nz\n");
    const QString created = env.root() + "/new/deep/file.txt";
    const QString target = env.root() + "/moved/name.txt";
    // Six changes give five entries, since the deletion of the move's source is reported only
    // through movedFrom. The already missing file still counts as deleted, with one line removed,
    // because its counts come from the old content given here and not from the disk.
    const std::vector<FileChange> changes{
        {script, QString("#!/bin/sh\necho old\n"), "#!/bin/sh\necho new\n"},
        {created, std::nullopt, "1\n2\n3"},
        {gone, QString("x\ny\nz\n"), "", true},
        {env.root() + "/already-gone.txt", QString("q\n"), "", true},
        {source, QString("a\nb\n"), "", true},
        {target, std::nullopt, "a\nb\n", false, source},
    };
    const Json result = pelto::tools::writeChangesSync(changes);
    // The created text "1\n2\n3" has no final newline, yet its last line counts, which makes three
    // added.
    const Json expected = Json::parse(QStringLiteral(R"({"files": [
        {"path": "%1", "linesAdded": 1, "linesRemoved": 1},
        {"path": "%2", "created": true, "linesAdded": 3, "linesRemoved": 0},
        {"path": "%3", "deleted": true, "linesAdded": 0, "linesRemoved": 3},
        {"path": "%4", "deleted": true, "linesAdded": 0, "linesRemoved": 1},
        {"path": "%5", "movedFrom": "%6", "linesAdded": 2, "linesRemoved": 0}]})")
                                          .arg(script, created, gone, env.root() + "/already-gone.txt", target, source)
                                          .toStdString());
    EXPECT_EQ(result, expected) << result.dump(1);
    EXPECT_EQ(readAll(script), "#!/bin/sh\necho new\n");
    EXPECT_EQ(modeOf(script), 0755u);
    EXPECT_EQ(readAll(created), "1\n2\n3");
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(readAll(target), "a\nb\n");
}

// runTask waits for the coroutine to finish, so the file can be read straight after. No working
// folder is passed, which leaves the path unconfined.
TEST(PatchWriter, AsyncFormWritesOffTheUiThread) {
    TestEnvironment env;
    const QString path = env.root() + "/a.txt";
    const Json result = testing_support::runTask(pelto::tools::writePatch({{path, std::nullopt, "hi\n"}}));
    EXPECT_EQ(result["files"][0]["created"], true);
    EXPECT_EQ(readAll(path), "hi\n");
}

TEST(PatchWriter, SnapshotsPutFilesBackOrStopAtTheFirstFailure) {
    TestEnvironment env;
    const QString created = env.writeFile("created.txt", "new\n");
    const QString blocker = env.writeFile("blocker", "x");
    // A snapshot without text removes the file; one with text writes it back, making the folder
    // "gone" on the way since it does not exist.
    testing_support::runTask(
        pelto::tools::restoreSnapshots({{created, std::nullopt}, {env.root() + "/gone/again.txt", QString("back\n")}}));
    EXPECT_FALSE(QFileInfo::exists(created));
    EXPECT_EQ(readAll(env.root() + "/gone/again.txt"), "back\n");
    const QString later = env.root() + "/later.txt";
    // The first snapshot lies beneath a plain file and can't be written. Its error passes from the
    // worker thread through the future to whoever awaits the task, and later.txt, next in order,
    // is not written.
    EXPECT_THROW(testing_support::runTask(
                     pelto::tools::restoreSnapshots({{blocker + "/f", QString("x")}, {later, QString("later\n")}})),
                 pelto::FileSystemError);
    EXPECT_FALSE(QFileInfo::exists(later));
}

// A change far longer than the diff text kept for display still counts every line, as git does.
TEST(PatchWriter, CountsOfALongChangeEqualGitNumstat) {
    TestEnvironment env;
    QString before;
    QString after;
    for (int i = 0; i < 5000; ++i) {
        before += QStringLiteral("line %1\n").arg(i);
        after += i % 3 == 0   ? QStringLiteral("changed %1\n").arg(i)
                 : i % 7 == 0 ? QString()
                              : QStringLiteral("line %1\n").arg(i);
    }
    const QString oldPath = env.writeFile("old.txt", before.toUtf8());
    const QString newPath = env.root() + "/new.txt";
    // new.txt is not on disk before this; the counts rest on the old text handed in, so the writer
    // has no need to read old.txt.
    const Json result = pelto::tools::writeChangesSync({{newPath, before, after}});
    ASSERT_TRUE(result.contains("files")) << result.dump();
    QProcess git;
    // With --no-index git compares two plain files without a repository. It then exits with 1 when
    // they differ, so the exit code is not checked. The output is added, removed and path,
    // separated by tabs.
    git.start("git", {"diff", "--no-index", "--numstat", oldPath, newPath});
    ASSERT_TRUE(git.waitForFinished(60000));
    const QStringList fields = QString::fromUtf8(git.readAllStandardOutput()).split(u'\t');
    ASSERT_GE(fields.size(), 2);
    EXPECT_EQ(result["files"][0]["linesAdded"].get<qint64>(), fields[0].toLongLong());
    EXPECT_EQ(result["files"][0]["linesRemoved"].get<qint64>(), fields[1].toLongLong());
    // The diff text kept for display is cut, and counting it would have fallen short.
    const pelto::tools::DiffCounts shown = pelto::tools::diffStats(pelto::tools::unifiedDiff(before, after));
    EXPECT_LT(shown.added + shown.removed, fields[0].toLongLong() + fields[1].toLongLong());
}

// Takes a new, a deleted, an edited and a moved file through patchDiff and back. The paths begin
// with a slash, so the "a" and "b" in front of them give a/p/new.txt and b/p/new.txt.
TEST(PatchWriter, ReviewTextSplitsBackIntoOneDiffPerFile) {
    const std::vector<FileChange> changes{
        {"/p/new.txt", std::nullopt, "hello\n"},
        {"/p/old.txt", QString("bye\n"), "", true},
        {"/p/same.txt", QString("a\nb\n"), "a\nB\n"},
        {"/p/to.txt", std::nullopt, "m\n", false, QString("/p/from.txt")},
    };
    const QString text = pelto::tools::patchDiff(changes);
    EXPECT_TRUE(text.startsWith("diff --git a/p/new.txt b/p/new.txt\n--- /dev/null\n+++ /p/new.txt\n@@"));
    EXPECT_TRUE(text.contains("diff --git a/p/to.txt b/p/to.txt\nrename from /p/from.txt\n--- /dev/null\n"));
    const std::vector<PatchDiffFile> files = pelto::tools::patchDiffFiles(text);
    ASSERT_EQ(files.size(), 4u);
    // The two file lines are put back in front of the hunks for a created file. The newline that
    // joins one part to the next is cut off, so the diff ends with "+hello".
    EXPECT_EQ(files[0],
              (PatchDiffFile{true, false, "--- /dev/null\n+++ /p/new.txt\n@@ -0,0 +1,1 @@\n+hello", "/p/new.txt"}));
    // A deleted file has /dev/null as its new side, so its path is read from the "--- " line.
    EXPECT_EQ(files[1], (PatchDiffFile{false, true, "@@ -1,1 +0,0 @@\n-bye", "/p/old.txt"}));
    EXPECT_EQ(files[2], (PatchDiffFile{false, false, "@@ -1,2 +1,2 @@\n a\n-b\n+B", "/p/same.txt"}));
    EXPECT_EQ(files[3].path, "/p/to.txt");
    // Whatever stands before the first "diff --git" is dropped, and here that is the whole text.
    EXPECT_TRUE(pelto::tools::patchDiffFiles("no diff here").empty());
}
