/*
 * Runs a table of tool calls through approvalSummaryOf and compares each text it returns with the
 * expected one. A row pairs a tool name and its JSON input with the chat's folder, so a single
 * loop covers both the order of preference among file, command and tool and the shortening of
 * paths.
 */
#include "features/chat/ui/composer/composer_chat_inputs.h"

#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_samples.h"

namespace pelto {
namespace {

TEST(ApprovalSummary, NamesTheFileOfAFileToolElseTheCommandElseTheTool) {
    struct Case {
        const char *name;
        const char *tool;
        Json input;
        // Empty when the chat has no folder. The path is then expected whole, as in /p/a.txt,
        // while the folder /p turns the same path into a.txt.
        std::optional<QString> folder;
        const char *shown;
    };
    const Case cases[] = {
        {"a command", "runTerminalCommand", {{"command", "npm test"}}, QStringLiteral("/p"), "npm test"},
        {"a file in the folder", "editFile", {{"path", "/p/src/a.txt"}}, QStringLiteral("/p"), "src/a.txt"},
        {"a file outside it", "readFile", {{"path", "/etc/hosts"}}, QStringLiteral("/p"), "/etc/hosts"},
        {"no folder", "writeFile", {{"path", "/p/a.txt"}}, std::nullopt, "/p/a.txt"},
        // A file change is approved under its file's name, whatever else its input holds.
        {"a file tool with a command too",
         "editFile",
         {{"path", "/p/a.txt"}, {"command", "rm -rf ~"}},
         QStringLiteral("/p"),
         "a.txt"},
        {"another tool with both",
         "someTool",
         {{"path", "/p/a.txt"}, {"command", "make"}},
         QStringLiteral("/p"),
         "make"},
        {"a path that is not text", "editFile", {{"path", 3}}, QStringLiteral("/p"), "editFile"},
        {"nothing to name", "webSearch", {{"query", "qt"}}, QStringLiteral("/p"), "webSearch"},
    };
    // The row's name is added to a failure because all rows share one assertion, and EXPECT lets
    // the later rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(approvalSummaryOf(testing_calls::callOf(c.tool, c.input), c.folder), QString::fromUtf8(c.shown))
            << c.name;
}

}  // namespace
}  // namespace pelto
