/*
 * Checks the titles, the cache behind them, and the icon and approval verb of each kind of call.
 * The first and last tests are tables of calls built with callOf; the middle one asks for the same
 * call's title again and again and reads the miss counter to see which answers were kept. The
 * cache and its counter outlive a single test, so counts are compared with a reading taken at the
 * start and not with fixed numbers.
 */
#include "features/chat/ui/tool/tool_call_titles.h"

#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_samples.h"

#include "features/chat/ui/message/tool_approval_verbs.h"
#include "shared/theme/app_icons.h"

namespace pelto {
namespace {

using testing_calls::callOf;

// Builds a patch that deletes the given files. A deletion needs no changed lines, so a list of
// names is enough to give the title its paths.
Json patchInput(const QStringList &files) {
    QString body = QStringLiteral("*** Begin Patch\n");
    for (const QString &file : files)
        body += QStringLiteral("*** Delete File: ") + file + u'\n';
    return Json{{"patch", (body + QStringLiteral("*** End Patch")).toStdString()}};
}

// Rows that fit two rules fix which one comes first, such as the writeFile call that has both a
// path and a command. The others cover a rule's edges: missing fields, blank names, and the step
// from three listed files to a count.
TEST(ToolCallTitles, FollowTheRulesInOrder) {
    const std::optional<QString> none;
    struct Case {
        const char *name;
        ToolCall call;
        std::optional<QString> folder;
        QString title;
    };
    // One absolute path for the four folder rows. The folder /work/ap is a prefix of the text but
    // not a parent folder, so the path must stay whole; a slash at the folder's end must make no
    // difference.
    const Json readme = {{"path", "/work/app/notes/readme.txt"}};
    // The patch rows sit on both sides of the limit: three files are all named, while five give
    // the first three and +2. The text that is no patch yields no paths and falls back to the
    // tool's name.
    const Case cases[] = {
        {"MCP call with a map", callOf("mcp__tracker__create_issue", {{"title", "Bug"}}), none,
         R"(tracker · create_issue {"title":"Bug"})"},
        {"MCP call with an empty map", callOf("mcp__tracker__create_issue", Json::object()), none,
         "tracker · create_issue"},
        {"MCP separator at 0 is not split", callOf("mcp____odd", Json::object()), none, "__odd"},
        {"folder without a slash", callOf("readFile", readme), "/work/app", "notes/readme.txt"},
        {"folder with a slash", callOf("readFile", readme), "/work/app/", "notes/readme.txt"},
        {"folder that is only a prefix", callOf("readFile", readme), "/work/ap", "/work/app/notes/readme.txt"},
        {"no folder", callOf("readFile", readme), none, "/work/app/notes/readme.txt"},
        {"a file tool with a command is titled by its file",
         callOf("writeFile", {{"path", "/work/app/a.txt"}, {"command", "rm -rf /"}}), "/work/app", "a.txt"},
        {"a command", callOf("runTerminalCommand", {{"command", "ls -la"}}), none, "ls -la"},
        {"patch of five files", callOf("applyPatch", patchInput({"a", "b", "c", "d", "e"})), none, "a, b, c +2"},
        {"patch of three files", callOf("applyPatch", patchInput({"a", "b", "c"})), none, "a, b, c"},
        {"patch of no file", callOf("applyPatch", Json{{"patch", "not a patch"}}), none, "applyPatch"},
        {"listDirectory without a path", callOf("listDirectory", Json::object()), none, "."},
        {"grep", callOf("grep", {{"pattern", "foo"}, {"include", "*.txt"}, {"path", "/w/notes"}}), "/w",
         "\"foo\" *.txt  notes"},
        {"glob", callOf("glob", {{"pattern", "**/*.h"}}), none, "**/*.h"},
        {"repoMap with a focus", callOf("repoMap", {{"focus", "parser"}}), none, ".  \"parser\""},
        {"codeNav", callOf("codeNav", {{"action", "definition"}, {"symbol", "Foo"}, {"path", "a.cpp"}, {"line", 3}}),
         none, "definition Foo  a.cpp:3"},
        {"webFetch", callOf("webFetch", {{"url", "https://example.org/x"}}), none, "https://example.org/x"},
        {"webSearch", callOf("webSearch", {{"query", "qt painter"}}), none, "qt painter"},
        {"skill", callOf("use_skill", {{"skillName", "review"}}), none, "/review"},
        {"subagent", callOf("task", {{"description", "Find it"}, {"subagent", "  scout "}}), none, "scout · Find it"},
        {"blank subagent", callOf("explore", {{"description", "Look"}, {"subagent", " "}}), none, "Look"},
        {"background output", callOf("readBackgroundOutput", {{"processId", 7}}), none, "readBackgroundOutput #7"},
        {"control process", callOf("controlProcess", {{"action", "inspect"}, {"pid", 42}}), none, "inspect · pid 42"},
        {"missing value prints null", callOf("checkBackgroundAgent", Json::object()), none,
         "checkBackgroundAgent null"},
        {"anything else", callOf("renderUi", {{"a", 1}}), none, R"(renderUi {"a":1})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titleOf(c.call, c.folder), c.title);
    }
}

// A call has room for one title, that of the folder asked for last. Going back to an earlier
// folder is therefore a miss again, even though nothing about the call has changed.
TEST(ToolCallTitles, KeepTheLastTitleOfEachCallAndFolder) {
    const ToolCall call = callOf("readFile", {{"path", "/w/a/b.txt"}});
    // Tests that ran before this one in the same process have already raised the counter.
    const int before = toolCallTitlesComputed();
    EXPECT_EQ(titleOf(call, QStringLiteral("/w")), "a/b.txt");
    EXPECT_EQ(titleOf(call, QStringLiteral("/w")), "a/b.txt");
    // Two equal questions cost one piece of work: the first fills the entry and the second finds
    // it.
    EXPECT_EQ(toolCallTitlesComputed(), before + 1);
    EXPECT_EQ(titleOf(call, QStringLiteral("/w/a")), "b.txt");
    EXPECT_EQ(toolCallDisplayTitle(call), "/w/a/b.txt");
    EXPECT_EQ(titleOf(call, QStringLiteral("/w")), "a/b.txt");  // only the last pair was kept
    // Four misses in all: /w, then /w/a, then no folder, then /w once more. The display title
    // counts as one of them because it shares the call's entry.
    EXPECT_EQ(toolCallTitlesComputed(), before + 4);

    // Another call at the same address is not taken for the first.
    ToolCall changing = callOf("readFile", {{"path", "/w/one"}});
    EXPECT_EQ(titleOf(changing, std::nullopt), "/w/one");
    // Changing the request inside the same object gives the cache a known address with other
    // content, just as a reused address would. Without the comparison of requests the next line
    // would still get /w/one.
    changing.request = callOf("readFile", {{"path", "/w/two"}}).request;
    EXPECT_EQ(titleOf(changing, std::nullopt), "/w/two");
}

// The icon goes by the tool's own name and input, while the verb can look further into what is
// being approved, so each row states both.
TEST(ToolCallTitles, IconsAndVerbsFollowWhatTheCallDoes) {
    struct Case {
        const char *name;
        ToolCall call;
        char16_t icon;
        QString approve;
    };
    ToolCall subagent = callOf("task", {{"description", "x"}});
    // The outer call is a task and keeps the agent icon, but the verb is that of the edit waiting
    // inside it.
    subagent.subCall = std::make_shared<const ToolCall>(callOf("editFile", {{"path", "a.txt"}}));
    // Similar rows differ in one field to show what the verb hangs on: editFile says Apply only
    // with a path, while applyPatch says it without one. For computer, clicking in a named app is
    // Allow, but listing apps stays Run even when an app is given.
    const Case cases[] = {
        {"skill", callOf("use_skill", {{"skillName", "r"}}), AppIcons::memory, "Run"},
        {"skill without a name", callOf("use_skill", Json::object()), AppIcons::terminal, "Run"},
        {"codeNav searches nothing", callOf("codeNav", Json::object()), AppIcons::terminal, "Allow"},
        {"grep", callOf("grep", Json::object()), AppIcons::search, "Allow"},
        {"readFile", callOf("readFile", {{"path", "a"}}), AppIcons::file, "Allow"},
        {"listDirectory", callOf("listDirectory", Json::object()), AppIcons::folder, "Allow"},
        {"editFile with a path", callOf("editFile", {{"path", "a"}}), AppIcons::pencil, "Apply"},
        {"editFile without a path", callOf("editFile", Json::object()), AppIcons::pencil, "Run"},
        {"patch", callOf("applyPatch", Json::object()), AppIcons::pencil, "Apply"},
        {"a subagent's edit", subagent, AppIcons::agent, "Apply"},
        {"browser", callOf("browser", Json::object()), AppIcons::globe, "Run"},
        {"computer in an app", callOf("computer", {{"action", "click"}, {"app", "Notes.app"}}), AppIcons::desktop,
         "Allow"},
        {"computer listing apps", callOf("computer", {{"action", "list_apps"}, {"app", "Notes"}}), AppIcons::desktop,
         "Run"},
        {"simulator", callOf("iosSimulator", Json::object()), AppIcons::phone, "Run"},
        {"emulator", callOf("androidEmulator", Json::object()), AppIcons::android, "Run"},
        {"MCP", callOf("mcp__s__t", Json::object()), AppIcons::terminal, "Run"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolIconFor(c.call.name(), c.call.input()), c.icon);
        // Only the approving verb is compared here.
        EXPECT_EQ(toolApprovalVerbs(c.call).approve, c.approve);
    }
}

}  // namespace
}  // namespace pelto
