/*
 * Drives the grep tool from JSON input to JSON answer on real files, covering refusals, context
 * groups, paging, regular expression rules, files left out, parallel merging, stops and the cap on
 * the folder walk. Most tests use `grep`, which parses the input, sets a working folder and runs
 * the coroutine to its end; those that need git's list, read rules, a stop or special limits build
 * the request first and change its fields. Expected values are exact entry lists, so they pin the
 * order and the text format as well as the matches.
 */
#include "agent/tools/grep_files.h"

#include <QFile>
#include <QPromise>
#include <QTimer>
#include <gtest/gtest.h>

#include "agent/tools/glob_search.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// Stands for a folder without a git list, so these searches find their files without git.
QCoro::Task<std::optional<QStringList>> noGitList(QString) { co_return std::nullopt; }

// Lists tracked files and untracked ones that are not ignored. With `-z` each name ends in a zero
// byte and is not quoted, and the empty piece after the last one is dropped.
QCoro::Task<std::optional<QStringList>> gitListOf(QString folder) {
    const QByteArray out = testing_support::runGit(folder, {"ls-files", "-z", "-co", "--exclude-standard"}, {}, true);
    co_return QString::fromUtf8(out).split(QChar(0), Qt::SkipEmptyParts);
}

GrepRequest request(const Json &input, const QString &workingFolder) {
    std::optional<GrepRequest> made = grepRequestFromInput(input);
    // ASSERT cannot be used in a function that returns a value. After a failure the test therefore
    // goes on with a default request.
    EXPECT_TRUE(made) << input.dump();
    GrepRequest request = made.value_or(GrepRequest{});
    request.workingFolder = workingFolder;
    request.gitFiles = noGitList;
    return request;
}

Json grep(const Json &input, const QString &workingFolder) { return runTask(grepFiles(request(input, workingFolder))); }

QByteArray numberedLines(int count, const QHash<int, QByteArray> &special) {
    QByteArray text;
    for (int line = 1; line <= count; ++line)
        text += special.value(line, "line " + QByteArray::number(line)) + "\n";
    return text;
}

TEST(GrepFiles, RefusesWhatItCannotSearch) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "a\n");
    const QString p = environment.root() + "/p";
    // Only the start is compared, because the rest is the compile error's own wording.
    const Json invalid = grep({{"pattern", "("}}, p);
    EXPECT_TRUE(invalid["error"].get<QString>().startsWith("`(` isn't a valid regular expression: ")) << invalid;
    // Pins the names and the order of the type table, so a new type has to be added here as well.
    EXPECT_EQ(grep({{"pattern", "a"}, {"type", "golang"}}, p)["error"],
              "`golang` isn't a file type grep knows. Use one of c, cpp, cs, css, dart, go, html, java, js, json, "
              "kotlin, md, php, py, rb, rust, sh, sql, swift, toml, ts, xml, yaml, or `include`.");
    EXPECT_EQ(grep({{"pattern", "a"}, {"path", "gone"}}, p)["error"], (p + "/gone doesn't exist.").toStdString());
    EXPECT_EQ(grep({{"pattern", "a"}, {"include", "{a"}}, p)["error"], "`{a` has a `{` without a `}`.");
    // An empty pattern and one that is not text are refused, but spaces alone are something a user
    // can search for.
    EXPECT_FALSE(grepRequestFromInput({{"pattern", ""}}));
    EXPECT_FALSE(grepRequestFromInput({{"pattern", 3}}));
    EXPECT_TRUE(grepRequestFromInput({{"pattern", "  "}}));
}

TEST(GrepFiles, ShowsContextLinesInGroups) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", numberedLines(12, {{5, "hit five"}, {9, "hit nine"}}));
    environment.writeFile("p/b.txt", numberedLines(25, {{5, "hit five"}, {20, "hit twenty"}}));
    const QString p = environment.root() + "/p";
    const Json found = grep({{"pattern", "hit"}, {"context", 2}}, p);
    const QStringList expected = {"a.txt-3- line 3",      "a.txt-4- line 4",
                                  "a.txt:5: hit five",    "a.txt-6- line 6",
                                  "a.txt-7- line 7",      "a.txt-8- line 8",
                                  "a.txt:9: hit nine",    "a.txt-10- line 10",
                                  "a.txt-11- line 11",    "--",
                                  "b.txt-3- line 3",      "b.txt-4- line 4",
                                  "b.txt:5: hit five",    "b.txt-6- line 6",
                                  "b.txt-7- line 7",      "--",
                                  "b.txt-18- line 18",    "b.txt-19- line 19",
                                  "b.txt:20: hit twenty", "b.txt-21- line 21",
                                  "b.txt-22- line 22"};
    EXPECT_EQ(found["matches"].get<QStringList>(), expected);
    EXPECT_EQ(found["filesSearched"], 2);
    // Context is for content only, and at most 10 lines each side (the file ends 5 lines after).
    EXPECT_EQ(grep({{"pattern", "hit"}, {"context", 2}, {"outputMode", "files"}}, p)["files"].get<QStringList>(),
              QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(grep({{"pattern", "twenty"}, {"context", 50}}, p)["matches"].size(), 16u);
}

TEST(GrepFiles, TrimsAndCutsTheShownLine) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "    foo();  \r\n" + QByteArray(400, 'x') + "\n");
    const QString p = environment.root() + "/p";
    // Without context the indentation goes too. With context it stays, so that neighbouring lines
    // keep their shape, and only the trailing spaces and the carriage return are removed.
    EXPECT_EQ(grep({{"pattern", "foo"}}, p)["matches"].get<QStringList>(), QStringList{"a.txt:1: foo();"});
    EXPECT_EQ(grep({{"pattern", "foo"}, {"context", 1}}, p)["matches"].get<QStringList>(),
              QStringList({"a.txt:1:     foo();", "a.txt-2- " + QString(300, 'x') + "…"}));
    // The match is made on the full line of 400 characters; only the shown text is cut to 300 and
    // given an ellipsis.
    EXPECT_EQ(grep({{"pattern", "x+$"}}, p)["matches"].get<QStringList>(),
              QStringList{"a.txt:2: " + QString(300, 'x') + "…"});
}

TEST(GrepFiles, PagesThroughMatchesFilesAndCounts) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "k1\nk2\nx\nk3\n");
    environment.writeFile("p/b.txt", "k4\nk5\n");
    const QString p = environment.root() + "/p";
    const Json first = grep({{"pattern", "k"}, {"limit", 2}}, p);
    EXPECT_EQ(first["matches"].get<QStringList>(), QStringList({"a.txt:1: k1", "a.txt:2: k2"}));
    EXPECT_EQ(first["truncated"], true);
    // The five matches are numbered across files, so skipping two gives the third from a.txt and
    // the fourth from b.txt. The fifth is still to come, hence `truncated`.
    const Json next = grep({{"pattern", "k"}, {"limit", 2}, {"offset", 2}}, p);
    EXPECT_EQ(next["matches"].get<QStringList>(), QStringList({"a.txt:4: k3", "b.txt:1: k4"}));
    EXPECT_EQ(next["offset"], 2);
    EXPECT_EQ(next["truncated"], true);
    const Json last = grep({{"pattern", "k"}, {"offset", 4}}, p);
    EXPECT_EQ(last["matches"].get<QStringList>(), QStringList{"b.txt:2: k5"});
    EXPECT_FALSE(last.contains("truncated"));

    // The offset counts entries of the chosen output, which here are files, so 1 skips a.txt as a
    // whole.
    const Json counts = grep({{"pattern", "k"}, {"outputMode", "count"}, {"offset", 1}}, p);
    EXPECT_EQ(counts["counts"].get<QStringList>(), QStringList{"b.txt:2"});
    EXPECT_EQ(counts["totalMatches"], 5);  // the skipped file's count included
    EXPECT_EQ(grep({{"pattern", "k5"}, {"outputMode", "files_with_matches"}}, p)["files"].get<QStringList>(),
              QStringList{"b.txt"});
    // `outputMode` wins when both it and `filesOnly` are given.
    EXPECT_EQ(grep({{"pattern", "k"}, {"filesOnly", true}, {"outputMode", "count"}}, p)["counts"].get<QStringList>(),
              QStringList({"a.txt:3", "b.txt:2"}));
    EXPECT_EQ(grep({{"pattern", "K"}, {"ignoreCase", true}, {"filesOnly", true}}, p)["files"].size(), 2u);
    EXPECT_FALSE(grep({{"pattern", "k"}}, p).contains("totalMatches"));
}

TEST(GrepFiles, MatchesAcrossLinesOnlyWhenAsked) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "a\nb\nc\n");
    environment.writeFile("p/f.dart", "class Foo extends X {\n  int bar;\n}\n");
    const QString p = environment.root() + "/p";
    EXPECT_EQ(grep({{"pattern", "a\\nb"}}, p)["matches"].size(), 0u);
    // Each line that a match touches becomes an entry of its own.
    EXPECT_EQ(grep({{"pattern", "a\\nb"}, {"multiline", true}}, p)["matches"].get<QStringList>(),
              QStringList({"a.txt:1: a", "a.txt:2: b"}));
    // A match that ends right after a line end does not reach the next line.
    EXPECT_EQ(grep({{"pattern", "b\\n"}, {"multiline", true}}, p)["matches"].get<QStringList>(),
              QStringList{"a.txt:2: b"});
    // The match runs from the class line to `bar` on the next one, which makes two entries.
    EXPECT_EQ(grep({{"pattern", "class Foo[^{]*\\{[^}]*bar"}, {"multiline", true}}, p)["matches"].size(), 2u);
    // A class that takes "\n" still matches within one line only.
    EXPECT_EQ(grep({{"pattern", "a[^x]b"}}, p)["matches"].size(), 0u);
    // The anchors hold at the ends of each line even without `multiline`.
    EXPECT_EQ(grep({{"pattern", "^b$"}}, p)["matches"].get<QStringList>(), QStringList{"a.txt:2: b"});
    // The type is trimmed and lowered to "py". No such file exists, so the letter b in the other
    // files is not found.
    EXPECT_EQ(grep({{"pattern", "(?<!x)b"}, {"type", "PY "}}, p)["matches"].size(), 0u);
    EXPECT_EQ(grep({{"pattern", "(?<!x)ba"}, {"include", "*.dart"}}, p)["matches"].get<QStringList>(),
              QStringList{"f.dart:2: int bar;"});
}

TEST(GrepFiles, ReadsPatternsAsJavaScriptDoes) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "Abc déf\nx(y)\nword_1 ü\n");
    const QString p = environment.root() + "/p";
    // The unset group's `\1` matches the empty string, so `x` alone is enough. `^\w+ \w$` would
    // find "word_1 ü" if `\w` took letters beyond ASCII. The é in "déf" is two bytes in UTF-8, so
    // a "." that took one byte would miss it.
    const std::pair<const char *, QStringList> cases[] = {
        {"\\u0041bc", {"a.txt:1: Abc déf"}},  // \uHHHH
        {"\\x41", {"a.txt:1: Abc déf"}},      // \xHH
        {"d[^]f", {"a.txt:1: Abc déf"}},      // [^] takes any character
        {"x\\(y\\)", {"a.txt:2: x(y)"}},      // escaped parentheses
        {"(z)?\\1x", {"a.txt:2: x(y)"}},      // an unset group matches nothing
        {"^\\w+ \\w$", {}},                   // \w is ASCII only
        {"d.f", {"a.txt:1: Abc déf"}},        // "." takes one whole character
    };
    for (const auto &[pattern, expected] : cases)
        EXPECT_EQ(grep({{"pattern", pattern}}, p)["matches"].get<QStringList>(), expected) << pattern;
}

TEST(GrepFiles, LeavesOutWhatItMayNotOrCannotRead) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repo(environment.root() + "/p");
    repo.write(".gitignore", "ignored.txt\n");
    repo.write("ignored.txt", "needle\n");
    repo.write("plain.txt", "needle\n");
    repo.write(".env", "needle\n");
    repo.write("keys/server.pem", "needle\n");
    repo.write("private/notes.txt", "needle\n");
    // The length is given because the array would otherwise end at the zero byte, and that byte is
    // what makes the file binary.
    repo.write("binary.bin", QByteArray("needle\0", 7));
    // The byte E9 followed by a line end is not valid UTF-8.
    repo.write("latin1.txt", "needle caf\xe9\n");
    // Seven bytes more than 1 MiB.
    repo.write("big.txt", "needle\n" + QByteArray(1024 * 1024, 'x'));
    environment.writeFile("outside/out.txt", "needle\n");
    // Three links: one leads out of the project, one to a file inside it and one to itself.
    QFile::link(environment.root() + "/outside/out.txt", repo.path() + "/link-out.txt");
    QFile::link(repo.path() + "/plain.txt", repo.path() + "/link-in.txt");
    QFile::link(repo.path() + "/loop", repo.path() + "/loop");
    // Files git still lists but that are gone are neither searched nor counted.
    for (const char *gone : {"gone.txt", "gone/old.pem", "private/gone.txt"}) {
        // Written, staged and then deleted, so the index still names them. The second would count
        // as secret and the third as kept out if the counters did not check that a file exists.
        repo.write(gone, "needle\n");
        repo.git({"add", "--", gone});
        QFile::remove(repo.path() + u'/' + gone);
    }

    GrepRequest asked = request({{"pattern", "needle"}, {"outputMode", "files"}}, repo.path());
    asked.gitFiles = gitListOf;
    asked.exclusions = [](const QString &path) { return path.contains("/private/"); };
    const Json found = runTask(grepFiles(asked));
    EXPECT_EQ(found["files"].get<QStringList>(), QStringList({"link-in.txt", "plain.txt"})) << found;
    // These are `.env` and `keys/server.pem`. The ignored file is missing from git's list
    // altogether, so no counter sees it.
    EXPECT_EQ(found["secretFilesSkipped"], 2);
    EXPECT_EQ(found["filesKeptOut"], 1);
    // .gitignore and the two readable files; the binary, Latin-1, big, outside and looping ones are not.
    EXPECT_EQ(found["filesSearched"], 3);

    // A named file is searched whatever it is, under its full path.
    const Json named = grep({{"pattern", "needle"}, {"path", ".env"}, {"include", "*.md"}}, repo.path());
    // The `*.md` glob does not apply to a named file, and naming a secret file searches it instead
    // of counting it as skipped.
    EXPECT_EQ(named["matches"].get<QStringList>(), QStringList{repo.path() + "/.env:1: needle"});
    EXPECT_FALSE(named.contains("secretFilesSkipped"));
}

// git lists what its index holds, and an index entry can name a file below a linked folder. A
// folder linked to one outside the project, to a secret inside it or to a folder the user keeps
// from the agent is not read through; a linked folder that stays inside is.
TEST(GrepFiles, ReadsThroughLinkedFoldersOnlyWhatItMayReadDirectly) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repo(environment.root() + "/p");
    repo.write("plain/a.txt", "needle\n");
    repo.write(".ssh/known_hosts", "needle\n");
    repo.write("private/b.txt", "needle\n");
    environment.writeFile("home/.aws/credentials", "needle\n");
    // Puts an entry below the link straight into the index, since `git add` refuses a path beyond
    // a symbolic link. The blob is stored first because the entry refers to it by its hash.
    const auto linkWithEntry = [&](const QString &target, const QString &link, const QString &entry) {
        ASSERT_TRUE(QFile::link(target, repo.path() + u'/' + link));
        const QString blob = QString::fromUtf8(repo.git({"hash-object", "-w", "--stdin"}, "needle\n")).trimmed();
        repo.git({"update-index", "--add", "--cacheinfo", "100644," + blob + u',' + entry});
    };
    linkWithEntry(environment.root() + "/home/.aws", "settings", "settings/credentials");
    linkWithEntry(".ssh", "notes", "notes/known_hosts");
    // The rule looks for "/private/", which the listed path does not contain. Only following the
    // link shows that the file is kept from the agent.
    linkWithEntry("private", "public", "public/b.txt");
    linkWithEntry("plain", "alias", "alias/a.txt");

    GrepRequest asked = request({{"pattern", "needle"}, {"outputMode", "files"}}, repo.path());
    asked.gitFiles = gitListOf;
    asked.exclusions = [](const QString &path) { return path.contains("/private/"); };
    const Json found = runTask(grepFiles(asked));
    // One file is found under two names, once directly and once through the link that stays inside
    // the project.
    EXPECT_EQ(found["files"].get<QStringList>(), QStringList({"alias/a.txt", "plain/a.txt"})) << found;
}

TEST(GrepFiles, KeepsOutWhatTheUsersReadRulesName) {
    testing_support::TestEnvironment environment;
    for (const char *file : {"a.txt", "private/b.txt", "c.log"})
        environment.writeFile(QStringLiteral("p/") + file, "needle\n");
    // An "ask" rule keeps a file out just as a "deny" rule does, and the project's rules join
    // those of the home folder.
    environment.writeFile("p/.claude/settings.json", R"~({"permissions": {"ask": ["Read(*.log)"]}})~");
    environment.writeFile("home/.claude/settings.json", R"~({"permissions": {"deny": ["Read(private/**)"]}})~");
    const QString p = environment.root() + "/p";
    const Json found = runTask(grepForInput({{"pattern", "needle"}}, p, noGitList, std::nullopt));
    EXPECT_EQ(found["matches"].get<QStringList>(), QStringList{"a.txt:1: needle"});
    EXPECT_EQ(found["filesKeptOut"], 2);
    EXPECT_EQ(runTask(grepForInput({{"pattern", ""}}, p, noGitList, std::nullopt)),
              Json({{"error", "`pattern` is required."}}));
}

TEST(GrepFiles, MergesParallelWorkersInFileOrder) {
    testing_support::TestEnvironment environment;
    // Hits fall on every 500th file, from 0 to 2500, so six groups lie far apart in the list and
    // have to be put back in order. The names are padded to four digits so that sorting by path
    // equals sorting by number.
    const int files = 2600;
    for (int i = 0; i < files; ++i)
        environment.writeFile(QStringLiteral("p/f%1.txt").arg(i, 4, 10, QChar(u'0')),
                              i % 500 == 0 ? "a\nhit\nb\n" : "nothing\n");
    const QString p = environment.root() + "/p";
    const Json found = grep({{"pattern", "hit"}, {"context", 1}}, p);
    EXPECT_EQ(found["filesSearched"], files);
    QStringList expected;
    for (int i = 0; i < files; i += 500) {
        // Groups from different files are separated too, but nothing comes before the first.
        if (!expected.isEmpty())
            expected.append("--");
        const QString name = QStringLiteral("f%1.txt").arg(i, 4, 10, QChar(u'0'));
        expected << name + "-1- a" << name + ":2: hit" << name + "-3- b";
    }
    EXPECT_EQ(found["matches"].get<QStringList>(), expected);
    // Every file has exactly one match for this pattern. The total of 3 therefore shows that files
    // beyond the limit are not counted.
    const Json counted = grep({{"pattern", "hit|nothing"}, {"outputMode", "count"}, {"limit", 3}}, p);
    EXPECT_EQ(counted["counts"].size(), 3u);
    EXPECT_EQ(counted["totalMatches"], 3);
    EXPECT_EQ(counted["truncated"], true);
}

TEST(GrepFiles, StopsACatastrophicPatternAtItsBoundWhileTheLoopRuns) {
    testing_support::TestEnvironment environment;
    // The b at the end makes `$` fail after the long run of a's, and the nested repeat then tries
    // ever more ways to split that run.
    environment.writeFile("p/long.txt", "ok\n" + QByteArray(5000, 'a') + "b\n");
    const QString p = environment.root() + "/p";
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // The timer fires only while the event loop turns, so ticks after the search prove that the
    // matching did not block it.
    timer.start(1);
    const Json found = grep({{"pattern", "(a+)+$"}}, p);
    timer.stop();
    EXPECT_TRUE(
        found["error"].get<QString>().startsWith("The search was stopped: `(a+)+$` took too long to match "
                                                 "a line of long.txt."))
        << found;
    EXPECT_GT(ticks, 0);
}

TEST(GrepFiles, EndsAtTheWorkersTimeLimitOrTheUsersStop) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/long.txt", QByteArray(3000, 'a') + "b\n");
    const QString p = environment.root() + "/p";
    GrepRequest slow = request({{"pattern", "(a+)+$"}}, p);
    // A bound this high keeps one match going far past the time limit.
    slow.matchLimit = 300'000'000u;
    // The match bound is raised so that this limit is reached first; otherwise the answer would be
    // the one about a line that took too long.
    slow.timeLimit = std::chrono::milliseconds(100);
    const Json timedOut = runTask(grepFiles(slow));
    EXPECT_TRUE(timedOut["error"].get<QString>().startsWith("The search was stopped after 20 seconds")) << timedOut;

    QPromise<void> stop;
    stop.start();
    GrepRequest stopped = request({{"pattern", "(a+)+$"}}, p);
    stopped.matchLimit = 300'000'000u;
    stopped.stop = stop.future();
    // Finishing the promise is the stop signal. It comes 50 ms in, while the pattern is still
    // backtracking, and the promise outlives the search because it belongs to the test.
    QTimer::singleShot(50, [&stop] { stop.finish(); });
    EXPECT_EQ(runTask(grepFiles(stopped))["error"], "The search was stopped.");
}

// Outside a repository the walk stops at its cap; the answers from the files it took say that more
// were left, and a folder of exactly the cap's number of files is whole.
TEST(GrepFiles, SaysWhenTheWalkLeftFilesOfALargeFolderUnsearched) {
    testing_support::TestEnvironment environment;
    // One file more than the cap is the smallest folder that gets cut.
    const QString p = environment.writeManyFiles("p", int(kProjectWalkLimit) + 1, "needle\n");
    const auto globbed = [&p] {
        GlobRequest request;
        request.pattern = QStringLiteral("*.txt");
        request.workingFolder = p;
        request.gitFiles = noGitList;
        return runTask(globFiles(request));
    };
    // A pattern that matches nothing keeps the result limit from ending the search early, so
    // `filesSearched` shows how far the walk went.
    const Json cutGrep = grep({{"pattern", "absent"}}, p);
    const Json cutGlob = globbed();
    EXPECT_EQ(cutGrep["filesSearched"], kProjectWalkLimit) << cutGrep.dump();
    EXPECT_EQ(cutGlob["total"], kProjectWalkLimit);
    // Grep and glob share the sentence but end it with their own verb, so the comparison stops at
    // "were ".
    for (const Json &cut : {cutGrep, cutGlob}) {
        ASSERT_TRUE(cut.contains("note")) << cut.dump();
        EXPECT_TRUE(cut["note"].get<QString>().startsWith(
            "This folder isn't in a git repository and holds more than 20000 files, so only the first 20000 found "
            "were "));
    }

    // Leaves exactly 20000 files. The counts stay the same as before, and only the note goes away.
    ASSERT_TRUE(QFile::remove(p + QStringLiteral("/d20/f20000.txt")));
    const Json wholeGrep = grep({{"pattern", "absent"}}, p);
    const Json wholeGlob = globbed();
    EXPECT_EQ(wholeGrep["filesSearched"], kProjectWalkLimit);
    EXPECT_FALSE(wholeGrep.contains("note")) << wholeGrep["note"];
    EXPECT_FALSE(wholeGlob.contains("note")) << wholeGlob["note"];
}

}  // namespace
