/*
 * Checks the question and the buttons together, one table row per kind of call. The expected texts
 * are the full English ones, so the rows depend on English being the current language and change
 * with its wording. Pairs of rows that differ in a single input, such as the folder, show what
 * that input decides.
 */
#include "features/chat/ui/tool/tool_approval_prompt.h"

#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_samples.h"

#include "features/chat/ui/tool/tool_call_titles.h"

namespace pelto {
namespace {

using A = ToolAnswer;

using testing_calls::callOf;

// Joins label and rule with a blank, as the card's buttons do. Tool tips and the filled flag are
// left out, so a change in those does not fail this test.
std::vector<std::pair<A, QString>> shown(const std::vector<ToolAnswerButton> &buttons) {
    std::vector<std::pair<A, QString>> labels;
    for (const ToolAnswerButton &button : buttons)
        labels.emplace_back(button.answer, button.rule.isEmpty() ? button.label : button.label + u' ' + button.rule);
    return labels;
}

TEST(ToolApprovalPrompt, AsksInWordsWhatWillHappenAndOffersTheFittingAnswers) {
    // Stands for a chat without a project folder.
    const std::optional<QString> none;
    const QString project = QStringLiteral("/work/app");
    // One call with the question and the buttons it must give.
    struct Case {
        const char *name;
        ToolCall call;
        // Has two effects: it appears in the command questions, and without it no project rule is
        // offered.
        std::optional<QString> folder;
        QString question;
        // Compared in order, so a button in the wrong place fails as a missing one does.
        std::vector<std::pair<A, QString>> buttons;
    };
    // The two "npm test" rows differ only in the folder: with it the rule "Bash(npm test:*)" is
    // offered, without it the button is gone. The "make" rows run outside the sandbox and get no
    // rule even in a project. Listing apps carries an "app" field, yet counts as naming none, so
    // it gets the command question and the chat-wide answer. The MCP tool also ends at the command
    // question, and its rule is its bare name. The garbage patch is still a patch, of 0 files.
    const Case cases[] = {
        {"a new file",
         callOf("writeFile", {{"path", "/work/app/new.txt"}}, std::nullopt, "--- /dev/null\n+++ b/new.txt\n"),
         project,
         "Create /work/app/new.txt?",
         {{A::decline, "Don't apply"}, {A::allowAlways, "Accept edits in this chat"}, {A::allow, "Apply"}}},
        {"a change",
         callOf("editFile", {{"path", "a.txt"}}, std::nullopt, "@@ -1 +1 @@\n-a\n+b\n"),
         project,
         "Make this change to a.txt?",
         {{A::decline, "Don't apply"}, {A::allowAlways, "Accept edits in this chat"}, {A::allow, "Apply"}}},
        {"a patch naming no readable path",
         callOf("applyPatch", Json{{"patch", "garbage"}}),
         project,
         "Make these changes to 0 files?",
         {{A::decline, "Don't apply"}, {A::allowAlways, "Accept edits in this chat"}, {A::allow, "Apply"}}},
        {"a read",
         callOf("readFile", {{"path", "~/.ssh/id_rsa"}}),
         project,
         "Let the model read ~/.ssh/id_rsa? It's outside the project folder or may hold secrets.",
         {{A::decline, "Don't allow"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Allow"}}},
        {"a listing without a path",
         callOf("listDirectory", {{"path", "  "}}),
         none,
         "Let the model read .? It's outside the project folder or may hold secrets.",
         {{A::decline, "Don't allow"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Allow"}}},
        {"a fetch",
         callOf("webFetch", {{"url", "https://x.org"}}),
         project,
         "Let the model fetch this page? The site sees everything in its address.",
         {{A::decline, "Don't allow"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Allow"}}},
        {"an app",
         callOf("computer", {{"action", "click"}, {"app", "Notes.app"}}),
         project,
         "Let the model use Notes? It will see Notes's windows, their contents and the clipboard, and can click, "
         "type and pick menu items in it until this chat ends.",
         {{A::decline, "Don't allow"}, {A::allowApp, "Always allow Notes"}, {A::allow, "Allow"}}},
        {"listing apps names none",
         callOf("computer", {{"action", "list_apps"}, {"app", "Notes"}}),
         none,
         "Run this command on your computer?",
         {{A::decline, "Don't run"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Run"}}},
        {"a command in the project",
         callOf("runTerminalCommand", {{"command", "npm test"}}),
         project,
         "Run this command in /work/app?",
         {{A::decline, "Don't run"},
          {A::allowRule, "Always allow in this project: Bash(npm test:*)"},
          {A::allowAlways, "Always allow in this chat"},
          {A::allow, "Run"}}},
        {"a rule without a project folder",
         callOf("runTerminalCommand", {{"command", "npm test"}}),
         none,
         "Run this command on your computer?",
         {{A::decline, "Don't run"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Run"}}},
        {"unsandboxed without a folder",
         callOf("runTerminalCommand", {{"command", "make"}, {"unsandboxed", true}}),
         none,
         "Run this command outside the sandbox? It can change any file and reach the network.",
         {{A::decline, "Don't run"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Run"}}},
        {"unsandboxed in a folder",
         callOf("runTerminalCommand", {{"command", "make"}, {"unsandboxed", true}}),
         project,
         "Run this command outside the sandbox, in /work/app? It can change any file and reach the network.",
         {{A::decline, "Don't run"}, {A::allowAlways, "Always allow in this chat"}, {A::allow, "Run"}}},
        {"an MCP tool",
         callOf("mcp__tracker__list", Json::object()),
         project,
         "Run this command in /work/app?",
         {{A::decline, "Don't run"},
          {A::allowRule, "Always allow in this project: mcp__tracker__list"},
          {A::allowAlways, "Always allow in this chat"},
          {A::allow, "Run"}}},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, as the rows share the same two checks.
        SCOPED_TRACE(c.name);
        // The title is made from the call itself, so the file rows also depend on titleOf giving
        // the path as written: "a.txt" in, "a.txt" in the question.
        EXPECT_EQ(approvalQuestion(c.call, titleOf(c.call, std::nullopt), c.folder), c.question);
        // Given the same folder as the question, so one row covers both uses of it.
        EXPECT_EQ(shown(approvalButtons(c.call, c.folder)), c.buttons);
    }
}

}  // namespace
}  // namespace pelto
