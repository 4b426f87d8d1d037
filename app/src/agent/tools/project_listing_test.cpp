/*
 * Runs the project listing, the single-folder listing and the agent's folder tool on real
 * temporary folders, links and git repositories, and compares what comes back. Coroutines go
 * through runTask, which gives their result as a plain value. Git's part is passed in as
 * callables: gitListOf and gitIgnoredIn run real git, while givenList supplies a fixed answer, or
 * none to force the walk. A counter passed by pointer records how often git was asked about
 * ignored names, which tells one batched question from several or from none.
 */
#include "agent/tools/project_listing.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/tools/list_directory.h"
#include "shared/core/file_system_error.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// Tracked and untracked files, without those the ignore rules cover. With -z the names come
// unquoted and end in a zero byte, so odd characters survive; the empty piece after the last zero
// is dropped. The answer is a list even when git prints nothing, so listProjectFiles does not fall
// back to its walk.
QCoro::Task<std::optional<QStringList>> gitListOf(QString folder) {
    const QByteArray out = testing_support::runGit(folder, {"ls-files", "-z", "-co", "--exclude-standard"}, {}, true);
    QStringList files = QString::fromUtf8(out).split(QChar(0), Qt::SkipEmptyParts);
    co_return files;
}

// Stands in for git with a ready answer that never suspends; std::nullopt means "no git list" and
// starts the walk.
QCoro::Task<std::optional<QStringList>> givenList(std::optional<QStringList> list) { co_return list; }

// Counts the call first, then asks git about the whole batch, one name a line. check-ignore
// repeats a matching name as it was given, so "build/" comes back with its slash and equals the
// name listDirectory looks up. The counter must outlive the task.
QCoro::Task<QSet<QString>> gitIgnoredIn(QString folder, QStringList names, int *calls) {
    ++*calls;
    QByteArray input;
    for (const QString &name : names)
        input += name.toUtf8() + '\n';
    const QStringList found =
        QString::fromUtf8(testing_support::runGit(folder, {"check-ignore", "--stdin"}, input, true))
            .split(u'\n', Qt::SkipEmptyParts);
    co_return QSet<QString>(found.begin(), found.end());
}

// For results whose order depends on the directory read or on git, which these tests do not fix.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The target need not exist, which allows broken links and loops. A failed assertion leaves only
// this helper, not the test that called it.
void makeLink(const QString &target, const QString &link) {
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

TEST(ProjectListing, TakesGitsListKeptToWhatStillExists) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repo(environment.root() + "/repo");
    repo.write(".gitignore", "ignored.txt\n");
    repo.write("ignored.txt", "x");
    repo.write("src/a.c", "a");
    repo.write("gone.txt", "g");
    repo.write("node_modules/tracked.js", "t");  // git's list wins over the walk's skipped folders
    // A link counts as existing by its own name, so "broken" stays in the list although its target
    // does not exist.
    makeLink(repo.path() + "/nowhere", repo.path() + "/broken");
    repo.write("src/old/b.c", "b");
    repo.commitAll("files");
    // The file is still in git's index, so git goes on listing it; only the existence check can
    // drop it.
    QFile::remove(repo.path() + "/gone.txt");
    // Here the whole folder is gone: it cannot be opened to read its names, so the checker falls
    // back to a status query for src/old/b.c, which fails too.
    QDir(repo.path() + "/src/old").removeRecursively();
    repo.write("untracked.md", "u");
    QDir().mkpath(repo.path() + "/empty");
    // Git names a repository inside the project by its folder, with a trailing "/".
    testing_support::GitTestRepository nested(repo.path() + "/nested");
    // Listed as "nested/", whose part after the last slash is empty. The checker therefore queries
    // the path itself instead of searching a folder's names.
    nested.write("n.txt", "n");

    const QString folder = repo.path();
    const QStringList listed = runTask(listProjectFiles(folder, [folder] { return gitListOf(folder); })).files;
    EXPECT_EQ(sorted(listed),
              QStringList({".gitignore", "broken", "nested/", "node_modules/tracked.js", "src/a.c", "untracked.md"}));

    // A folder of the repository without files of its own gives git's empty list and no walk.
    repo.write("empty/.keep-out", "");
    // Once the folder is ignored git lists nothing in it, while a walk would find .keep-out,
    // because hidden files are not skipped, only hidden folders. An empty result thus proves that
    // no walk took place.
    repo.write(".gitignore", "ignored.txt\nempty/\n");
    const QString empty = repo.path() + "/empty";
    EXPECT_EQ(runTask(listProjectFiles(empty, [empty] { return gitListOf(empty); })).files, QStringList());
}

// 2500 names are past the 2000 at which the check moves to a worker. Since 2500 / 2000 is 1, that
// worker handles the list as a single part. Only the even numbers are written to disk, so half the
// names must go.
TEST(ProjectListing, ChecksALongListOffTheCallingThread) {
    testing_support::TestEnvironment environment;
    QStringList list;
    for (int i = 0; i < 2500; ++i) {
        list.append(QStringLiteral("d/f%1").arg(i));
        if (i % 2 == 0)
            environment.writeFile(QStringLiteral("d/f%1").arg(i), "");
    }
    const QStringList kept =
        runTask(listProjectFiles(environment.root() + "/", [list] { return givenList(list); })).files;
    // Stops the test on a wrong size, since first() and last() may not be called on an empty list.
    ASSERT_EQ(kept.size(), 1250);
    EXPECT_EQ(kept.first(), "d/f0");
    EXPECT_EQ(kept.last(), "d/f2498");  // git's order stays
}

// The task starts running when it is called, and givenList does not suspend. With onDisk nothing
// else does either, so the result is ready on return; with inWorker the task waits for a future
// that the event loop has to deliver.
TEST(ProjectListing, AShortListIsCheckedOnTheCallingThreadOnlyWhenTheCallerAllowsIt) {
    testing_support::TestEnvironment environment;
    environment.writeFile("kept.txt", "k");
    const QStringList list = {"kept.txt", "gone.txt"};
    struct Case {
        ExistenceCheck check;
        bool doneBeforeTheEventLoop;  // the disk was read on this thread, within the call
    };
    for (const Case &c : {Case{ExistenceCheck::onDisk, true}, Case{ExistenceCheck::inWorker, false}}) {
        SCOPED_TRACE(int(c.check));
        QCoro::Task<ProjectFiles> listing = listProjectFiles(
            environment.root(), [list] { return givenList(list); }, c.check);
        // Has to be asked before runTask, which takes the task over and runs it to its end.
        EXPECT_EQ(listing.isReady(), c.doneBeforeTheEventLoop);
        EXPECT_EQ(runTask(std::move(listing)).files, QStringList{"kept.txt"});
    }
}

TEST(ProjectListing, WalksAFolderWithoutGitSkippingWhatTheWalkSkips) {
    testing_support::TestEnvironment environment;
    const QString root = environment.root() + "/p";
    // ".git" is a plain file here: it is skipped by name before its kind is looked at. ".env"
    // stays, as the rule on leading dots applies to folders only.
    for (const char *file : {".git", ".DS_Store", "Thumbs.db", ".env", "top.txt", "sub/.env", "sub/Thumbs.db",
                             "sub/deep/x.c", "node_modules/m.js", "build/b.o", "Pods/p", "DerivedData/d", "venv/v.py",
                             ".venv/v.py", ".hidden/h.txt", ".gradle/g", "linked/inside.txt"})
        environment.writeFile(QStringLiteral("p/") + file, "x");
    // Would show up as "out/secret.txt" if the walk followed the link made below.
    environment.writeFile("outside/secret.txt", "x");
    makeLink(root + "/linked", root + "/sub/to-folder");
    makeLink(environment.root() + "/outside", root + "/out");
    // Dangles until the next line closes the loop.
    makeLink(root + "/loop-b", root + "/loop-a");
    makeLink(root + "/loop-a", root + "/loop-b");

    const QStringList walked = runTask(listProjectFiles(root, [] { return givenList(std::nullopt); })).files;
    // Links are paths of their own, never followed: not out of the project, not round the loop.
    EXPECT_EQ(sorted(walked), QStringList({".env", "linked/inside.txt", "loop-a", "loop-b", "out", "sub/.env",
                                           "sub/deep/x.c", "sub/to-folder", "top.txt"}));
    // The project folder's own files come before those of its folders.
    EXPECT_EQ(QStringList(walked.mid(0, 5)).filter("/").size(), 0);
}

// A walk that stops says so, and only when files were left out: a folder of exactly the cap's
// number of files is whole.
TEST(ProjectListing, StopsTheWalkAtItsCapAndSaysSo) {
    // Twelve files spread over d0, d1 and d2, four in each, so the small caps are reached across
    // several folders.
    testing_support::TestEnvironment environment;
    for (int i = 0; i < 12; ++i)
        environment.writeFile(QStringLiteral("p/d%1/f%2").arg(i % 3).arg(i), "");
    const QString root = environment.root() + "/p";
    struct Case {
        qsizetype limit;
        qsizetype listed;
        bool cut;
    };
    // With a cap of 11 the walk looks for 12, finds them, drops the last and reports the cut. With
    // a cap of 12 it looks for a 13th, finds none and reports a whole list.
    for (const Case c :
         {Case{5, 5, true}, Case{11, 11, true}, Case{12, 12, false}, Case{kProjectWalkLimit, 12, false}}) {
        const ProjectFiles walked = walkProjectFiles(root, c.limit);
        EXPECT_EQ(walked.files.size(), c.listed) << c.limit;
        EXPECT_EQ(walked.cut, c.cut) << c.limit;
        // As a set the paths keep their number, so no file was listed twice.
        EXPECT_EQ(QSet<QString>(walked.files.begin(), walked.files.end()).size(), c.listed) << c.limit;
    }
    // Git's list is whole whatever its length.
    QStringList many;
    // The same names as the files on disk, so the existence check keeps them all.
    for (int i = 0; i < 12; ++i)
        many.append(QStringLiteral("d%1/f%2").arg(i % 3).arg(i));
    EXPECT_FALSE(runTask(listProjectFiles(root, [many] { return givenList(many); })).cut);
}

// The walk passes over a folder it cannot open, so the root itself being absent looks like an
// empty project. listDirectory differs: it throws.
TEST(ProjectListing, GivesNothingForAMissingFolder) {
    const ProjectFiles walked =
        runTask(listProjectFiles(QStringLiteral("/no/such/folder"), [] { return givenList(std::nullopt); }));
    EXPECT_TRUE(walked.files.isEmpty());
    EXPECT_FALSE(walked.cut);
}

// The ignore rule "node_modules/" matches folders only, so the mark depends on the name being
// asked with its trailing slash. Thumbs.db must not appear at all.
TEST(ProjectListing, ListsAFolderFoldersFirstWithIgnoredMarks) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repo(environment.root() + "/repo");
    repo.write(".gitignore", "node_modules/\n*.log\n");
    for (const char *file :
         {"src/a", "assets/b", ".github/c", "node_modules/d", "README.md", "x.log", "Thumbs.db", "b.txt", "A.txt"})
        repo.write(file, "");
    // git fails a question about "src-link/" (a path beyond a link), which must not cost the marks.
    makeLink(repo.path() + "/src", repo.path() + "/src-link");
    // Following this link fails, so it is listed among the files, while src-link leads to a folder
    // and is listed with the folders.
    makeLink(repo.path() + "/nowhere", repo.path() + "/broken");
    int calls = 0;
    const QString folder = repo.path();
    const std::vector<FileEntry> entries = runTask(
        listDirectory(folder, [folder, &calls](QStringList names) { return gitIgnoredIn(folder, names, &calls); }));
    QStringList shown;
    QStringList ignored;
    for (const FileEntry &entry : entries) {
        // The slash is added for display after sorting. The sort compares plain names, which puts
        // "src" before "src-link"; with slashes in the comparison "src-link/" would come first,
        // because "-" sorts before "/".
        shown.append(entry.name + (entry.isDirectory ? "/" : ""));
        if (entry.ignored)
            ignored.append(entry.name);
        EXPECT_EQ(entry.path, folder + "/" + entry.name);
    }
    EXPECT_EQ(shown, QStringList({".github/", "assets/", "node_modules/", "src/", "src-link/", ".gitignore", "A.txt",
                                  "b.txt", "broken", "README.md", "x.log"}));
    EXPECT_EQ(ignored, QStringList({"node_modules", "x.log"}));
    EXPECT_EQ(calls, 1);
}

// An empty folder is still a successful listing, so the question goes out with no names. A failed
// listing throws before the question is reached, which leaves the counter at 1.
TEST(ProjectListing, ListingAnEmptyFolderStillAsksOnceAndAMissingOneFails) {
    testing_support::TestEnvironment environment;
    QDir().mkpath(environment.root() + "/empty");
    int calls = 0;
    const QString empty = environment.root() + "/empty";
    const auto ask = [empty, &calls](QStringList names) { return gitIgnoredIn(empty, names, &calls); };
    EXPECT_TRUE(runTask(listDirectory(empty, ask)).empty());
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(runTask(listDirectory(environment.root() + "/missing", ask)), pelto::FileSystemError);
    EXPECT_EQ(calls, 1);
}

// The prefix compared is the folder with its slash, "/a/". That is why "/ab/c" and "/a" itself
// come back unchanged, while "/a/" becomes empty.
TEST(ProjectListing, JoinsAndCutsPathsAsText) {
    EXPECT_EQ(pathIn("/a", "b"), "/a/b");
    EXPECT_EQ(pathIn("/a/", "b"), "/a/b");
    EXPECT_EQ(pathIn("/a", ""), "/a/");
    const std::tuple<std::optional<QString>, QString, QString> cases[] = {
        {QString("/a"), "/a/b/c", "b/c"}, {QString("/a"), "/ab/c", "/ab/c"}, {QString("/a"), "/a", "/a"},
        {QString("/a"), "/a/", ""},       {QString("/a"), "/A/b", "/A/b"},   {std::nullopt, "/a/b", "/a/b"},
        {QString("/a/"), "/a/b", "b"},
    };
    for (const auto &[folder, path, expected] : cases)
        EXPECT_EQ(pathRelativeTo(folder, path), expected) << path.toStdString();
}

// Without a path the working folder is listed, and a relative path is resolved against it. Ignored
// folders are named with their slash, just as among the entries. Errors arrive as text in the
// result, not as exceptions.
TEST(ListFolder, ListsEntriesWithIgnoredOnesNamed) {
    int calls = 0;
    const IgnoredNamesIn ignoredIn = [&calls](QString folder, QStringList names) {
        return gitIgnoredIn(folder, names, &calls);
    };
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repo(environment.root() + "/repo");
    repo.write(".gitignore", "build/\n");
    repo.write("src/main.c", "");
    repo.write("a.txt", "");
    repo.write("build/out.o", "");
    const Json listed = runTask(listFolder(std::nullopt, repo.path(), ignoredIn));
    EXPECT_EQ(listed["entries"].get<QStringList>(), QStringList({"build/", "src/", ".gitignore", "a.txt"}));
    EXPECT_EQ(listed["ignored"].get<QStringList>(), QStringList{"build/"});
    EXPECT_EQ(listed["total"], 4);
    EXPECT_FALSE(listed.contains("truncated"));
    EXPECT_EQ(runTask(listFolder(QString("a.txt"), repo.path(), ignoredIn))["error"],
              (repo.path() + "/a.txt is a file. Use readFile to read it.").toStdString());
    EXPECT_EQ(runTask(listFolder(QString("gone"), repo.path(), ignoredIn))["error"],
              (repo.path() + "/gone doesn't exist.").toStdString());
    EXPECT_EQ(calls, 1);  // git is not asked about a file or a missing folder
    // Outside a repository nothing is ignored.
    environment.writeFile("plain/x", "");
    // An absolute path works without a working folder, and the "ignored" key is left out when
    // there is nothing to name.
    EXPECT_FALSE(runTask(listFolder(environment.root() + "/plain", std::nullopt, ignoredIn)).contains("ignored"));
}

TEST(ListFolder, ReadsThePathOfACallAsEverySearchToolDoes) {
    int calls = 0;
    const IgnoredNamesIn ignoredIn = [&calls](QString folder, QStringList names) {
        return gitIgnoredIn(folder, names, &calls);
    };
    testing_support::TestEnvironment environment;
    environment.writeFile("p/sub/x.txt", "");
    environment.writeFile("p/a.txt", "");
    const QString p = environment.root() + "/p";
    // An absent, blank or non-string path, and input that is not an object, all mean the working
    // folder; spaces around a real path are trimmed.
    const std::pair<Json, QString> cases[] = {
        {Json::object(), p},
        {{{"path", "  "}}, p},
        {{{"path", 3}}, p},
        {{{"path", "."}}, p},
        {{{"path", " sub "}}, p + "/sub"},
        {Json::array(), p},
    };
    for (const auto &[input, folder] : cases)
        EXPECT_EQ(runTask(listFolderForInput(input, p, ignoredIn))["path"], folder.toStdString()) << input.dump();
    EXPECT_EQ(runTask(listFolderForInput({{"path", "a.txt"}}, p, ignoredIn))["error"],
              (p + "/a.txt is a file. Use readFile to read it.").toStdString());
}

// The entries stop at 1000, while "total" still counts all 1500.
TEST(ListFolder, ShowsTheFirstThousandEntries) {
    int calls = 0;
    const IgnoredNamesIn ignoredIn = [&calls](QString folder, QStringList names) {
        return gitIgnoredIn(folder, names, &calls);
    };
    testing_support::TestEnvironment environment;
    // Padding to four digits makes text order equal number order, so f0000 is surely the first
    // entry.
    for (int i = 0; i < 1500; ++i)
        environment.writeFile(QStringLiteral("p/f%1").arg(i, 4, 10, QChar(u'0')), "");
    const Json listed = runTask(listFolder(environment.root() + "/p", std::nullopt, ignoredIn));
    EXPECT_EQ(listed["entries"].size(), 1000u);
    EXPECT_EQ(listed["entries"][0], "f0000");
    EXPECT_EQ(listed["total"], 1500);
    EXPECT_EQ(listed["truncated"], true);
}

}  // namespace
