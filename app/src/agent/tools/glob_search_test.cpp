/*
 * Runs the folder glob on real files in a temporary tree and checks the JSON it answers with:
 * which paths come back, in what order, where the list is cut and how many files the read rules
 * held back. Most checks go through `glob`, which fills a request and drives the coroutine to its
 * end; the read-rule test calls `globForInput` instead, so that input parsing and rule loading run
 * too. Git's list is replaced by one that has no answer, so no test here needs a repository. Each
 * test builds its own tree, so none depends on another's files.
 */
#include "agent/tools/glob_search.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// An empty optional means git has no list for the folder, which is different from a list with no
// files in it.
QCoro::Task<std::optional<QStringList>> noGitList(QString) { co_return std::nullopt; }

Json glob(const QString &pattern, const QString &folder, qint64 limit = kDefaultResultLimit,
          GlobOrder order = GlobOrder::path, std::optional<ExclusionTest> exclusions = std::nullopt) {
    GlobRequest request;
    request.pattern = pattern;
    request.workingFolder = folder;
    request.limit = limit;
    request.order = order;
    request.exclusions = std::move(exclusions);
    request.gitFiles = noGitList;
    return runTask(globFiles(request));
}

// Access and modification time are both set. A failed assertion here returns only from this
// helper, so the calling test goes on.
void setModified(const QString &path, qint64 milliseconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = milliseconds / 1000;
    // 1'500 ms, for example, becomes 1 second and 500'000'123 nanoseconds.
    times[0].tv_nsec = times[1].tv_nsec = (milliseconds % 1000) * 1000000 + 123;  // below a millisecond
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0), 0);
}

TEST(GlobFiles, FindsCountsAndCapsMatchingFiles) {
    testing_support::TestEnvironment environment;
    for (const char *file : {"a.dart", "lib/b.dart", "lib/c.txt", ".env", "secret/k.dart"})
        environment.writeFile(QStringLiteral("p/") + file, "");
    const QString p = environment.root() + "/p";
    const Json all = glob("*.dart", p);
    EXPECT_EQ(all["files"].get<QStringList>(), QStringList({"a.dart", "lib/b.dart", "secret/k.dart"}));
    EXPECT_EQ(all["total"], 3);
    EXPECT_EQ(all["path"], p.toStdString());
    EXPECT_FALSE(all.contains("truncated"));
    EXPECT_FALSE(all.contains("filesKeptOut"));
    // Limits below 1 act as 1: of the three matches one is shown, and `truncated` tells that more
    // exist.
    for (const qint64 limit : {1, 0, -3}) {
        const Json one = glob("*.dart", p, limit);
        EXPECT_EQ(one["files"].size(), 1u);
        EXPECT_EQ(one["truncated"], true);
    }
    // Read rules keep files out and count them; a secret file git does not ignore is named.
    const Json kept = glob("*", p, 200, GlobOrder::path, [](const QString &path) { return path.contains("/secret/"); });
    EXPECT_EQ(kept["files"].get<QStringList>(), QStringList({".env", "a.dart", "lib/b.dart", "lib/c.txt"}));
    EXPECT_EQ(kept["filesKeptOut"], 1);
    // A malformed pattern comes back as an `error` in the result, not as an exception out of the
    // task.
    EXPECT_EQ(glob("{a", p)["error"], "`{a` has a `{` without a `}`.");
    EXPECT_EQ(glob("*", p + "/a.dart")["error"], (p + "/a.dart isn't a folder.").toStdString());
    EXPECT_EQ(glob("*", p + "/gone")["error"], (p + "/gone isn't a folder.").toStdString());
}

TEST(GlobFiles, ReadsACallsInput) {
    for (const Json &input : {Json::object(), Json{{"pattern", " "}}, Json{{"pattern", 3}}, Json::array()}) {
        const auto parsed = globRequestFromInput(input);
        ASSERT_FALSE(parsed.ok()) << input.dump();
        EXPECT_EQ(parsed.error(), "`pattern` is required.");
    }
    struct Case {
        Json input;
        std::optional<QString> path;
        GlobOrder order;
        qint64 limit;
    };
    // The second case keeps the spaces of " src " and cuts 7.9 to 7. The third shows the
    // fallbacks: an empty path counts as none, "Modified" fails on its capital letter and a limit
    // given as text yields the default. A negative limit passes through parsing unchanged, since
    // it is bounded only when the search runs.
    const Case cases[] = {
        {{{"pattern", "*.c"}}, std::nullopt, GlobOrder::path, kDefaultResultLimit},
        {{{"pattern", "*.c"}, {"path", " src "}, {"sortBy", "modified"}, {"limit", 7.9}},
         " src ",
         GlobOrder::modified,
         7},
        {{{"pattern", "*.c"}, {"path", ""}, {"sortBy", "Modified"}, {"limit", "7"}},
         std::nullopt,
         GlobOrder::path,
         kDefaultResultLimit},
        {{{"pattern", "*.c"}, {"sortBy", "path"}, {"limit", -3}}, std::nullopt, GlobOrder::path, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.dump());
        const auto parsed = globRequestFromInput(c.input);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed.value().pattern, "*.c");
        EXPECT_EQ(parsed.value().path, c.path);
        EXPECT_EQ(parsed.value().order, c.order);
        EXPECT_EQ(parsed.value().limit, c.limit);
    }
}

// Rules from two places must add up: the deny rule in the home settings and the project's own
// `.aiignore`.
TEST(GlobFiles, KeepsOutWhatTheUsersReadRulesName) {
    testing_support::TestEnvironment environment;
    for (const char *file : {"a.dart", "private/b.dart", "drafts/c.dart", ".env"})
        environment.writeFile(QStringLiteral("p/") + file, "");
    environment.writeFile("home/.claude/settings.json", R"~({"permissions": {"deny": ["Read(private/**)"]}})~");
    environment.writeFile("p/.aiignore", "drafts/\n");
    const QString p = environment.root() + "/p";
    const Json found = runTask(globForInput({{"pattern", "*"}, {"limit", 2}}, p, noGitList));
    // Five files match `*`, counting `.aiignore` itself. Two are kept out, which leaves a total of
    // 3, and the limit of 2 shows the first two by path.
    EXPECT_EQ(found["files"].get<QStringList>(), QStringList({".aiignore", ".env"}));
    EXPECT_EQ(found["total"], 3);
    EXPECT_EQ(found["filesKeptOut"], 2);
    EXPECT_EQ(found["truncated"], true);
    EXPECT_EQ(runTask(globForInput({{"path", "."}}, p, noGitList)), Json({{"error", "`pattern` is required."}}));
}

TEST(GlobFiles, SortsNewestFirstThenByPath) {
    testing_support::TestEnvironment environment;
    for (const char *file : {"old.txt", "new.txt", "b-same.txt", "a-same.txt"})
        environment.writeFile(QStringLiteral("p/") + file, "");
    const QString p = environment.root() + "/p";
    setModified(p + "/old.txt", 1'000'000'000'000);
    setModified(p + "/new.txt", 1'700'000'000'000);
    // Both files get the same time down to the nanosecond, so only the path can decide their
    // order.
    setModified(p + "/a-same.txt", 1'500'000'000'000);
    setModified(p + "/b-same.txt", 1'500'000'000'000);
    EXPECT_EQ(glob("*.txt", p, 200, GlobOrder::modified)["files"].get<QStringList>(),
              QStringList({"new.txt", "a-same.txt", "b-same.txt", "old.txt"}));
    // A file gone since it was listed counts as oldest.
    EXPECT_EQ(runTask(sortByModified({"gone.txt", "old.txt"}, p)), QStringList({"old.txt", "gone.txt"}));
}

TEST(GlobFiles, CapsTheCountAtAThousand) {
    testing_support::TestEnvironment environment;
    for (int i = 0; i < 1005; ++i)
        environment.writeFile(QStringLiteral("p/f%1").arg(i), "");
    // The request asks for 5000, but the list is capped at 1000 while `total` still counts all
    // 1005.
    const Json found = glob("f*", environment.root() + "/p", 5000);
    EXPECT_EQ(found["files"].size(), 1000u);
    EXPECT_EQ(found["total"], 1005);
    EXPECT_EQ(found["truncated"], true);
}

}  // namespace
