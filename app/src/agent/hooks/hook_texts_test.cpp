/*
 * Runs tables of tool outputs, written as JSON text, through the functions that word failures,
 * subagent reports and blocked messages. Each row holds the input and the text expected for it, or
 * none. Several rows set two sources against each other, so they fix which one wins as well as how
 * it is worded.
 */
#include "agent/hooks/hook_texts.h"

#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::hooks;

// Having a text or none is what matters to the caller, so rows expecting none are as important as
// those with a wording.
TEST(HookTexts, ToolFailureDecidesWhichAfterToolHooksRun) {
    struct Case {
        const char *tool;
        const char *output;
        std::optional<QString> failure;
    };
    // An exit code counts only for runTerminalCommand: readFile with exitCode 1 is no failure.
    // Output on stderr alone isn't one either, and an explicit error beats the exit code. 127.0 is
    // accepted as a whole number, but 1.5 and the text "1" are ignored.
    const Case cases[] = {
        {"readFile", R"({"error": "No file at a.txt."})", "No file at a.txt."},
        {"readFile", R"({"error": {"code": 2}})", R"({"code":2})"},
        {"readFile", R"({"error": null, "content": "x"})", std::nullopt},
        {"editFile", R"({"declined": true, "error": "The user declined."})", std::nullopt},
        {"readFile", R"("plain text")", std::nullopt},
        {"readFile", R"({"exitCode": 1})", std::nullopt},
        {"runTerminalCommand", R"({"exitCode": 0, "stderr": "warning: x"})", std::nullopt},
        {"runTerminalCommand", R"({"exitCode": 2, "stderr": "  ls: no such file\n"})", "Exit code 2\nls: no such file"},
        {"runTerminalCommand", R"({"exitCode": 127.0})", "Exit code 127"},
        {"runTerminalCommand", R"({"exitCode": 1.5})", std::nullopt},
        {"runTerminalCommand", R"({"exitCode": "1"})", std::nullopt},
        {"runTerminalCommand", R"({"timedOut": true, "stderr": ""})", "The command took too long and was stopped."},
        {"runTerminalCommand", R"({"timedOut": true, "exitCode": 143, "stderr": "partial\n"})",
         "The command took too long and was stopped.\npartial"},
        {"runTerminalCommand", R"({"exitCode": 1, "error": "Sandbox refused it."})", "Sandbox refused it."},
        {"runTerminalCommand", R"({"declined": true, "exitCode": 1})", std::nullopt},
    };
    // The tool and output are printed on a mismatch, since the rows share this one check.
    for (const Case &c : cases)
        EXPECT_EQ(toolFailureOf(c.tool, Json::parse(c.output)), c.failure) << c.tool << " " << c.output;
}

TEST(HookTexts, SubagentReportIsTheFirstTextFound) {
    struct Case {
        const char *output;
        std::optional<QString> report;
    };
    // The third row skips a summary that is a number and takes the report before the result. A
    // list holding a text isn't itself a text, so it gives none.
    const Case cases[] = {
        {R"("Found three callers.")", "Found three callers."},
        {R"({"summary": "s", "report": "r"})", "s"},
        {R"({"summary": 3, "report": "r", "result": "x"})", "r"},
        {R"({"result": "x"})", "x"},
        {R"({"result": ["x"]})", std::nullopt},
        {R"(42)", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(subagentReportOf(Json::parse(c.output)), c.report) << c.output;
}

// Without a reason there are two paragraphs, with one there are three; the reason stands between
// the notice and the message.
TEST(HookTexts, ABlockedMessageShowsTheReasonAndTheMessage) {
    EXPECT_EQ(promptBlockedText(std::nullopt, "delete it all"),
              "A UserPromptSubmit hook blocked this message, so it wasn't sent.\n\nThe message was: delete it all");
    EXPECT_EQ(promptBlockedText("Secrets must not leave the machine.", "send .env"),
              "A UserPromptSubmit hook blocked this message, so it wasn't sent.\n\nSecrets must not leave the "
              "machine.\n\nThe message was: send .env");
}
