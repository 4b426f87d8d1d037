/*
 * Checks the search helpers mostly through tables of inputs and expected results, with a trace or
 * message naming the row that failed. Tests that depend on the home folder or on settings files
 * create a TestEnvironment first, then build their paths from its root and home. The coroutine
 * under test is driven to its result by runTask, so each check reads like a plain call.
 */
#include "agent/tools/search_scope.h"

#include <QDir>
#include <gtest/gtest.h>

#include "shared/core/app_log.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// The rows cover the three sources of a folder: the path given, the working folder and the home
// folder. "~x" stays an ordinary relative name, because only "~" alone or before a slash means
// home.
TEST(SearchScope, ResolvesTheFolderOfACall) {
    testing_support::TestEnvironment environment;
    const QString home = environment.home();
    struct Case {
        std::optional<QString> path;
        std::optional<QString> working;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("."), QStringLiteral("/w/p"), QStringLiteral("/w/p")},
        {QStringLiteral("  "), QStringLiteral("/w/p"), QStringLiteral("/w/p")},
        {std::nullopt, QStringLiteral("/w/p/"), QStringLiteral("/w/p")},
        {std::nullopt, std::nullopt, home},
        {QStringLiteral(" src/../lib "), QStringLiteral("/w/p"), QStringLiteral("/w/p/lib")},
        {QStringLiteral("/"), QStringLiteral("/w/p"), QStringLiteral("/")},
        {QStringLiteral("/work/project/"), QStringLiteral("/w/p"), QStringLiteral("/work/project")},
        {QStringLiteral("~"), QStringLiteral("/w/p"), home},
        {QStringLiteral("~/notes"), QStringLiteral("/w/p"), home + "/notes"},
        {QStringLiteral("~x"), QStringLiteral("/w/p"), QStringLiteral("/w/p/~x")},
        {QStringLiteral("a"), std::nullopt, home + "/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.value_or("(none)").toStdString());
        EXPECT_EQ(resolveSearchFolder(c.path, c.working), c.expected);
    }
    // Both variables are emptied, since either could supply a home folder. This comes last because
    // the rows above need the home folder.
    environment.setVariable("HOME", "");
    environment.setVariable("USERPROFILE", "");
    EXPECT_EQ(resolveSearchFolder(std::nullopt, std::nullopt), QDir::currentPath());
}

TEST(SearchScope, BoundsTheResultCount) {
    // Both edges are covered: 0 and -5 rise to 1, 1 and 1000 pass unchanged, and 5000 falls to
    // 1000.
    const std::pair<qint64, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {200, 200}, {1000, 1000}, {5000, 1000}};
    for (const auto &[limit, expected] : cases)
        EXPECT_EQ(clampLimit(limit), expected) << limit;
}

TEST(SearchScope, SortsGitsMostlyOrderedListInPlainTextOrder) {
    // Git orders by bytes, where U+FF21 comes before U+1F600; in UTF-16 code units it is the other
    // way round.
    const QString fullwidth = QString(QChar(0xFF21)), emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The rows include an empty list, an ordered start with a loose tail, a reversed list whose
    // ordered start is one entry, and a list with no tail. In the fourth row the emoji begins with
    // the code unit D83D, below FF21, so the ordered start ends before it and the result is a, b,
    // emoji, fullwidth.
    const QStringList cases[] = {
        {},
        {"a"},
        {"a", "b/c", "b/d", "z", "c", "a0", "y"},
        {"a", fullwidth, emoji, "b"},
        {"z", "y", "x", "w"},
        {"a", "b", "c"},
    };
    for (const QStringList &listed : cases) {
        QStringList sorted = listed;
        sortMostlyOrdered(sorted);
        // A plain full sort of the same input serves as the reference, so the shortcut has to give
        // exactly the same order.
        QStringList expected = listed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << listed.join(u' ').toStdString();
    }
}

TEST(SearchScope, AsksAboutPathsOutsideTheProjectOrSecret) {
    testing_support::TestEnvironment environment;
    const QString p = environment.root() + "/p";
    // Creates the project and its src folder on disk, while "../other" names a sibling that this
    // test doesn't create.
    QDir().mkpath(p + "/src");
    struct Case {
        const char *tool;
        Json input;
        std::optional<QString> expected;
    };
    // The rows pair paths inside the project, which need no prompt, with paths outside it and the
    // secret ".env", which do. writeFile gets none even for /etc/hosts because pathToAskFor
    // handles only reading and searching tools. The "/etc/" row expects "/etc", as the search
    // folder loses its closing slash.
    const Case cases[] = {
        {"readFile", Json::object(), std::nullopt},
        {"readFile", {{"path", "  "}}, std::nullopt},
        {"readFile", {{"path", "src/a.txt"}}, std::nullopt},
        {"readFile", {{"path", "/etc/hosts"}}, QStringLiteral("/etc/hosts")},
        {"readFile", {{"path", ".env"}}, p + "/.env"},
        {"readFile", {{"path", 7}}, std::nullopt},
        {"writeFile", {{"path", "/etc/hosts"}}, std::nullopt},
        {"grep", Json::object(), std::nullopt},
        {"grep", {{"path", "."}}, std::nullopt},
        {"grep", {{"path", "/etc/"}}, QStringLiteral("/etc")},
        {"glob", {{"path", "../other"}}, environment.root() + "/other"},
        {"listDirectory", {{"path", "~"}}, environment.home()},
        {"repoMap", {{"path", "src"}}, std::nullopt},
        {"codeNav", {{"path", "/usr"}}, QStringLiteral("/usr")},
        {"grep", Json::array({"/etc"}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.input.dump());
        EXPECT_EQ(pathToAskFor(c.tool, c.input, p), c.expected);
    }
    // Without a working folder a search asks about its folder (the home folder) only when secret.
    EXPECT_EQ(pathToAskFor("grep", Json::object(), std::nullopt), std::nullopt);
    // A secret name is enough for a prompt even when there is no project to be outside of.
    EXPECT_EQ(pathToAskFor("readFile", {{"path", "/w/id_rsa"}}, std::nullopt), QStringLiteral("/w/id_rsa"));
}

TEST(SearchScope, ReadsInputsAsEverySearchToolDoes) {
    // Each key stands for one kind of value: padded text, blank text, fractions of both signs, a
    // number too large for an integer, and digits stored as text.
    const Json input = {{"path", " src "},  {"blank", " \n"}, {"n", 2.9},
                        {"negative", -2.9}, {"huge", 1e300},  {"text", "5"}};
    EXPECT_EQ(inputText(input, "path"), QStringLiteral(" src "));
    EXPECT_EQ(inputText(input, "blank"), std::nullopt);
    EXPECT_EQ(inputText(input, "n"), std::nullopt);
    EXPECT_EQ(inputText(input, "missing"), std::nullopt);
    EXPECT_EQ(inputInteger(input, "n", 0), 2);
    // Truncation goes toward zero, so -2.9 gives -2 where rounding down would give -3.
    EXPECT_EQ(inputInteger(input, "negative", 0), -2);
    // Only a value above the result cap is required, so that clampLimit still turns an enormous
    // request into the maximum.
    EXPECT_GT(inputInteger(input, "huge", 0), 1000);
    // The text "5" isn't parsed as a number, so the fallback 9 comes back.
    EXPECT_EQ(inputInteger(input, "text", 9), 9);
    EXPECT_EQ(limitOf(Json::object()), kDefaultResultLimit);
    EXPECT_EQ(limitOf({{"limit", 12.5}}), 12);
}

TEST(SearchScope, ExcludesWhatTheReadRulesKeepFromTheAgent) {
    testing_support::TestEnvironment environment;
    const QString p = environment.root() + "/p";
    QDir().mkpath(p);
    EXPECT_FALSE(runTask(searchExclusions(std::nullopt)));
    // No rules at all, and rules that only concern edits, exclude nothing.
    EXPECT_FALSE(runTask(searchExclusions(p)));
    // The raw string needs its own delimiter, because the JSON contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    environment.writeFile("p/.claude/settings.json", R"~({"permissions": {"deny": ["Edit(src/**)", "Bash(rm:*)"]}})~");
    EXPECT_FALSE(runTask(searchExclusions(p)));

    // The user's deny rules, the project's ask rules and the project's AI ignore files all count.
    environment.writeFile("home/.claude/settings.json", R"~({"permissions": {"deny": ["Read(private/**)"]}})~");
    environment.writeFile("p/.claude/settings.json", R"~({"permissions": {"ask": ["Read(*.key)"]}})~");
    environment.writeFile("p/.cursorignore", "drafts/\n");
    // The test is built after the three files are written, since the rules are read while this
    // task runs.
    const std::optional<ExclusionTest> excluded = runTask(searchExclusions(p));
    // An assertion that stops the test is needed here, as the loop below dereferences the
    // optional.
    ASSERT_TRUE(excluded);
    // Each source of rules has one path it must catch. The false rows are near misses:
    // "privateer.txt" only begins like the private folder, and "key.txt" has "key" as its name and
    // not as its ending.
    const std::pair<QString, bool> cases[] = {
        {p + "/private/notes.txt", true}, {p + "/server.key", true},     {p + "/drafts/a.md", true},
        {p + "/src/main.cpp", false},     {p + "/privateer.txt", false}, {p + "/key.txt", false},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ((*excluded)(path), expected) << path.toStdString();
}

}  // namespace
