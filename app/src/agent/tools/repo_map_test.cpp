/*
 * Runs the whole tool call on real files in a temporary folder and compares the answer, mostly as
 * exact outline text. The first tests cover a complete outline, the failures and the rules for
 * which files are read. A shared project of 41 files then checks ranking, budget and focus words,
 * with scores that can be worked out by hand. The last tests cover the cap on files, the time
 * limit and the caller's stop.
 */
#include "agent/tools/repo_map.h"

#include <QFile>
#include <QPromise>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent/tools/repo_map_job.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// Gives no list, so the files found in these tests do not come from git.
QCoro::Task<std::optional<QStringList>> noGitList(QString) { co_return std::nullopt; }

// Leaves the path unset, so the working folder itself is mapped unless a test sets one.
RepoMapRequest requestFor(const QString &folder) {
    RepoMapRequest request;
    request.workingFolder = folder;
    request.gitFiles = noGitList;
    return request;
}

Json repoMap(const QString &folder, qint64 maxChars = kDefaultMapChars, std::optional<QString> focus = std::nullopt) {
    RepoMapRequest request = requestFor(folder);
    request.maxChars = maxChars;
    request.focus = std::move(focus);
    return runTask(repoMapFiles(request));
}

QString mapOf(const Json &result) { return result["map"].get<QString>(); }

TEST(RepoMap, OutlinesEveryFileWhenItFits) {
    testing_support::TestEnvironment environment;
    QByteArray longFile = "class Store {\n  void load() {\n";
    for (int line = 3; line < 120; ++line)
        longFile += "    x();\n";
    longFile += "  void save() {\n";  // line 120
    environment.writeFile("p/lib/store.dart", longFile);
    environment.writeFile("p/a.py", "def main():\n    pass\n");
    environment.writeFile("p/notes.txt", "class NotSource {}\n");
    // Read and counted, but without declarations, which makes filesRead one higher than
    // filesWithDeclarations.
    environment.writeFile("p/empty.go", "package empty\n");
    environment.writeFile("p/.env", "class Secret {}\n");
    const QString p = environment.root() + "/p";
    const Json result = repoMap(p);
    // The last declaration is on line 120, so the numbers of store.dart take five columns.
    EXPECT_EQ(mapOf(result), QStringLiteral("a.py\n"
                                            "  1│ def main()\n"
                                            "lib/store.dart\n"
                                            "    1│ class Store\n"
                                            "    2│   void load()\n"
                                            "  120│   void save()\n"));
    EXPECT_EQ(result["path"], p.toStdString());
    EXPECT_EQ(result["filesRead"], 3);  // the Go file has no declarations; the text file is no source
    EXPECT_EQ(result["filesWithDeclarations"], 2);
    EXPECT_EQ(result["filesShown"], 2);
    EXPECT_FALSE(result.contains("truncated"));

    // With nothing to outline, the map holds a sentence for the model instead of an empty string,
    // and the counts are still given.
    environment.writeFile("q/readme.md", "# Title\n");
    const Json none = repoMap(environment.root() + "/q");
    EXPECT_EQ(none["map"], "No source files with declarations were found.");
    EXPECT_EQ(none["filesRead"], 0);
    EXPECT_EQ(none["filesWithDeclarations"], 0);
    EXPECT_EQ(none["filesShown"], 0);
}

TEST(RepoMap, AnswersFolderAndGlobFailuresAndHonoursIncludeAndReadRules) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/lib/a.dart", "class A {}\n");
    environment.writeFile("p/test/b.dart", "class B {}\n");
    environment.writeFile("p/private/c.dart", "class C {}\n");
    environment.writeFile("p/keys/server.pem", "class Pem {}\n");
    // Has a source extension and a class, and no exclusion of this test names it, so its absence
    // below shows that the tool itself leaves the folder out.
    environment.writeFile("p/.ssh/d.dart", "class D {}\n");
    const QString p = environment.root() + "/p";
    EXPECT_EQ(repoMap(p + "/gone")["error"], (p + "/gone isn't a folder.").toStdString());
    RepoMapRequest badGlob = requestFor(p);
    badGlob.include = QStringLiteral("{a");
    EXPECT_EQ(runTask(repoMapFiles(badGlob))["error"], "`{a` has a `{` without a `}`.");

    // This request is reused to the end of the test, so the exclusion stays in force while include
    // and path change.
    RepoMapRequest request = requestFor(p);
    request.exclusions = [](const QString &path) { return path.contains("/private/"); };
    EXPECT_EQ(mapOf(runTask(repoMapFiles(request))), QStringLiteral("lib/a.dart\n  1│ class A\n"
                                                                    "test/b.dart\n  1│ class B\n"));
    request.include = QStringLiteral("lib/**");
    EXPECT_EQ(mapOf(runTask(repoMapFiles(request))), QStringLiteral("lib/a.dart\n  1│ class A\n"));
    request.include = std::nullopt;
    // A relative path is resolved against the working folder. The answer gives the full folder,
    // and the outline's paths start from it: "b.dart", not "test/b.dart".
    request.path = QStringLiteral("test");
    const Json inner = runTask(repoMapFiles(request));
    EXPECT_EQ(inner["path"], (p + "/test").toStdString());
    EXPECT_EQ(mapOf(inner), QStringLiteral("b.dart\n  1│ class B\n"));
}

TEST(RepoMap, PassesOverHugeBinaryAndForeignFilesWithoutReadingThem) {
    testing_support::TestEnvironment environment;
    const QString p = environment.root() + "/p";
    environment.writeFile("p/good.c", "int main(void) {\n");
    // The length is given because the zero byte would otherwise end the text: 14 characters and
    // the zero make 15.
    environment.writeFile("p/binary.c", QByteArray("int f(void) {\n\0", 15));
    // A lone 0xE9 byte is "é" in Latin-1 but is not valid UTF-8.
    environment.writeFile("p/latin1.c", "int caf\xe9(void) {\n");
    environment.writeFile("outside/secret.c", "int stolen(void) {\n");
    // Text with no zero byte in its first 8000 bytes, then zeros (valid UTF-8) up to a size over the
    // bound: only the size keeps these files out. Reading the sparse one of 4 GiB whole would take
    // the memory of the machine.
    const QByteArray start = "int big(void) {\n" + QByteArray(9000, '/') + '\n';
    // One file is a single byte over the bound, 524289 bytes, which tests the edge. The other
    // needs the 64-bit type, as 4 << 30 does not fit an int.
    for (const auto &[name, size] : {std::pair{"p/large.c", kLargestMappedFile + 1}, {"p/huge.c", qint64(4) << 30}}) {
        QFile file(environment.writeFile(name, start));
        ASSERT_TRUE(file.resize(size));
    }
    // A named pipe nobody writes to: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo((p + "/pipe.c").toUtf8().constData(), 0600), 0);
    // The target is ordinary readable source, so only its place outside the mapped folder keeps it
    // out.
    ASSERT_TRUE(QFile::link(environment.root() + "/outside/secret.c", p + "/link.c"));
    const Json result = repoMap(p);
    EXPECT_EQ(mapOf(result), QStringLiteral("good.c\n  1│ int main(void)\n"));
    // The files passed over do not count as read either.
    EXPECT_EQ(result["filesRead"], 1);
}

// A project in which one class is used everywhere and each file has a short method name that every
// file declares.
class RankedProject : public ::testing::Test {
protected:
    void SetUp() override {
        // EventBus and publishEvent occur in all 41 files and are declared in one, so each scores
        // about 37.1. The "run" that every file declares scores about 0.009, and names used in one
        // file, such as Feature00 and helper00, score 0.
        environment_.writeFile("p/lib/event_bus.dart",
                               "class EventBus {\n  void publishEvent(String name) {\n  }\n  void run() {\n  }\n}\n");
        for (int n = 0; n < 40; ++n) {
            // Two digits make the order by path equal to the order by number, which the check of
            // the shown files relies on.
            const QByteArray number = QByteArray::number(n).rightJustified(2, '0');
            environment_.writeFile("p/lib/feature_" + number + ".dart",
                                   "import 'event_bus.dart';\nclass Feature" + number + " {\n  void helper" + number +
                                       "() {\n  }\n  void run() {\n    EventBus().publishEvent('x');\n  }\n}\n");
        }
    }
    QString folder() const { return environment_.root() + "/p"; }

    testing_support::TestEnvironment environment_;
};

TEST_F(RankedProject, KeepsTheMostUsedDeclarationsWithinTheBudget) {
    // The bus file is charged 119 characters: 43 for its path and room, 76 for three lines. Each
    // feature file costs 83 with its class and "run", so ten fit and bring the total to 949. The
    // 51 left are too few for another file but hold two helper lines of 23.
    const Json result = repoMap(folder(), 1000);
    const QString map = mapOf(result);
    EXPECT_LE(map.size(), 1000);
    EXPECT_EQ(result["truncated"], true);
    EXPECT_EQ(result["filesRead"], 41);
    EXPECT_EQ(result["filesWithDeclarations"], 41);
    // The class every file uses and its method lead; the method brings its class once.
    EXPECT_TRUE(
        map.startsWith(QStringLiteral("lib/event_bus.dart\n"
                                      "  1│ class EventBus\n"
                                      "  2│   void publishEvent(String name)\n"
                                      "  4│   void run()\n"
                                      "lib/feature_00.dart\n"
                                      "  2│ class Feature00\n")))
        << map.toStdString();
    // The class is chosen before its method on equal scores, by its place in the file, and is not
    // added again as the method's encloser.
    EXPECT_EQ(map.count(QStringLiteral("class EventBus")), 1);
    // Equal scores go to the files that come first by path, so the shown files are the first ones.
    const qint64 shown = result["filesShown"].get<qint64>();
    // Both bounds are needed for the loop below to mean something: some feature files must be
    // shown and some left out.
    ASSERT_GT(shown, 2);
    ASSERT_LT(shown, 41);
    for (int n = 0; n < 40; ++n) {
        const QString path = QStringLiteral("lib/feature_%1.dart\n").arg(n, 2, 10, QChar(u'0'));
        // One of the shown files is event_bus.dart, so the feature files shown are those numbered
        // 0 to shown - 2.
        EXPECT_EQ(map.contains(path), n < shown - 1) << n;
    }
    // Each shown file that lost its helper says so under the width of its numbers.
    EXPECT_GT(map.count(QStringLiteral("\n   ⋮ 1 more\n")), 0);
    EXPECT_EQ(map.count(QStringLiteral("⋮")),
              map.count(QStringLiteral("  5│   void run()\n")) - map.count(QStringLiteral("void helper")));

    // The budget is held to 1000..40000 characters.
    EXPECT_EQ(repoMap(folder(), 100), result);
    EXPECT_EQ(repoMap(folder(), -5), result);
    // The whole outline is 3375 characters, so at 40000 nothing has to be left out.
    EXPECT_EQ(repoMap(folder(), 100000), repoMap(folder(), 40000));
    EXPECT_FALSE(repoMap(folder(), 100000).contains("truncated"));
}

TEST_F(RankedProject, FocusWordsKeepTheFilesThatUseOrAreNamedAfterThem) {
    const QString plain = mapOf(repoMap(folder(), 1000));
    // Without this the focused check below would prove nothing, as the class might be shown
    // anyway.
    ASSERT_FALSE(plain.contains(QStringLiteral("Feature37")));
    // Words under three characters are no focus.
    EXPECT_EQ(mapOf(repoMap(folder(), 1000, QStringLiteral("ab x"))), plain);

    // Using the identifier Feature37 lifts all three declarations of that file by 50, and the
    // class of that name by 200 more. Its path has "feature_37" with an underscore, so it adds
    // nothing for this word.
    const QString focused = mapOf(repoMap(folder(), 1000, QStringLiteral("the Feature37 class")));
    EXPECT_LE(focused.size(), 1000);
    EXPECT_TRUE(
        focused.contains(QStringLiteral("lib/feature_37.dart\n"
                                        "  2│ class Feature37\n"
                                        "  3│   void helper37()\n"
                                        "  5│   void run()\n")))
        << focused.toStdString();
    // A path that contains the word lifts the file as well, though no identifier is that word.
    const QString byPath = mapOf(repoMap(folder(), 1000, QStringLiteral("feature_12")));
    EXPECT_TRUE(byPath.contains(QStringLiteral("lib/feature_12.dart\n  2│ class Feature12\n  3│   void helper12()\n")))
        << byPath.toStdString();
    // "a" and "x9" are too short and the second FooBar is a repeat. "$" counts as an identifier
    // character, which makes "$id" just long enough.
    EXPECT_EQ(focusWordsOf(QStringLiteral("a FooBar, foo_bar FooBar $id x9")),
              QStringList({"FooBar", "foo_bar", "$id"}));
}

TEST(RepoMap, CapsTheFilesReadAndSaysSo) {
    testing_support::TestEnvironment environment;
    // The bound is inclusive, so this writes 6001 empty files, one more than the cap, before the
    // last file is added.
    for (int n = 0; n <= kMostMappedFiles; ++n)
        environment.writeFile(QStringLiteral("p/f%1.c").arg(n, 5, 10, QChar(u'0')), "");
    // Sorts after all the others and holds the only declaration, so finding none shows that the
    // files past the cap were not read.
    environment.writeFile("p/zz.c", "int last(void) {\n");
    const Json result = repoMap(environment.root() + "/p");
    EXPECT_EQ(result["filesRead"], kMostMappedFiles);
    EXPECT_EQ(result["filesWithDeclarations"], 0);
    // An empty outline fits any budget, so here the flag can only come from the cap on files.
    EXPECT_EQ(result["truncated"], true);
}

TEST(RepoMap, StopsWhenToldOrOutOfTime) {
    testing_support::TestEnvironment environment;
    // 2000 files with 200 declarations each are far more work than one millisecond allows, so both
    // the limit and the stop arrive while the map is being built.
    QByteArray text;
    for (int line = 0; line < 200; ++line)
        text += "int function" + QByteArray::number(line) + "(int argument) {\n";
    for (int n = 0; n < 2000; ++n)
        environment.writeFile(QStringLiteral("p/f%1.c").arg(n), text);
    const QString p = environment.root() + "/p";

    RepoMapRequest slow = requestFor(p);
    slow.timeLimit = std::chrono::milliseconds(1);
    const Json timedOut = runTask(repoMapFiles(slow));
    EXPECT_EQ(timedOut, (Json{{"error",
                               "The repository map took too long and was stopped; outline a smaller folder "
                               "with `path` or `include`."}}));

    // Finishing this promise is the stop signal. It must outlive the timer's callback, which holds
    // it by reference.
    QPromise<void> stop;
    stop.start();
    RepoMapRequest stopped = requestFor(p);
    stopped.stop = stop.future();
    QTimer::singleShot(1, [&stop] { stop.finish(); });
    // The time limit keeps its default of 60 seconds here, so the stop ends the work first and
    // gives its own sentence.
    EXPECT_EQ(runTask(repoMapFiles(stopped)), (Json{{"error", "The repository map was stopped."}}));
}

}  // namespace
