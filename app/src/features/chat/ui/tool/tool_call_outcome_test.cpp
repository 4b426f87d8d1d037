/*
 * Checks the rules that turn a tool call's output and status kind into what its card shows: the
 * outcome, the header's status mark, the live progress lines and the coloured output spans. Apart
 * from the progress test, each test walks a table of rows whose calls or outputs are written out
 * in place, and compares whole values, so a change of wording, flag or tone shows up as a failing
 * row. The functions under test take plain values and return plain values, so nothing here builds
 * a card or runs a tool.
 */
#include "features/chat/ui/tool/tool_call_outcome.h"

#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_samples.h"

#include "features/chat/ui/tool/tool_output_spans.h"

namespace pelto {
namespace {

using Kind = ToolCallStatus::Kind;
using Tone = OutputSpan::Tone;

using testing_calls::callOf;

// Several rows hold fields that point to more than one outcome, which makes the order of the
// checks visible. A declined or timed-out call also has an error, yet the more exact outcome wins,
// and stopped wins over exit code 137.
TEST(ToolCallOutcome, FirstMatchWins) {
    struct Case {
        const char *output;
        ToolOutcome outcome;
    };
    // An empty error text still counts as a failure while a null one doesn't, so what matters is
    // null and not emptiness. Exit code 2.5 is no whole number and is passed over, which leaves
    // succeeded.
    const Case cases[] = {
        {R"({"declined": true, "error": "no"})", ToolOutcome::declined},
        {R"({"timedOut": true, "error": "slow"})", ToolOutcome::timedOut},
        {R"({"error": ""})", ToolOutcome::failed},
        {R"({"error": null, "exitCode": 0})", ToolOutcome::succeeded},
        {R"({"stopped": true, "exitCode": 137})", ToolOutcome::stopped},
        {R"({"exitCode": 2})", ToolOutcome::nonZeroExit},
        {R"({"exitCode": 2.5})", ToolOutcome::succeeded},
        {R"("plain text")", ToolOutcome::succeeded},
        {R"([1, 2])", ToolOutcome::succeeded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(outcomeOf(Json::parse(c.output)), c.outcome);
    }
}

// Busy is expected just for the running rows and the error flag just for those of Kind::failed; a
// declined or stopped call is not marked as an error.
TEST(ToolCallOutcome, TheHeaderSaysWhereTheCallStands) {
    // An unset text stands for the check mark, which is what a plain finished call has to give.
    const std::optional<QString> check;
    struct Case {
        const char *name;
        ToolCall call;
        Kind kind;
        ToolCallStatusMark mark;
    };
    ToolCall subagent = callOf("task", Json::object());
    // A running subagent's uses are counted on the call itself, a finished one's in its output.
    // The counts 1 and 4 also cover the singular and the plural.
    subagent.toolUses = 1;
    // Kind and output both have a say: the hook row has a good output, but its failed kind still
    // gives Failed, while the stopped command's output turns the check mark of a done call into
    // Stopped.
    const Case cases[] = {
        {"pending", callOf("grep", Json::object()), Kind::pending, {"Waiting its turn", false, false}},
        {"waiting", callOf("grep", Json::object()), Kind::waitingForConfirmation, {"Needs approval", false, false}},
        {"running", callOf("grep", Json::object()), Kind::running, {"Running…", false, true}},
        {"running subagent", subagent, Kind::running, {"1 tool use", false, true}},
        {"cancelled", callOf("grep", Json::object()), Kind::cancelled, {"Stopped", false, false}},
        {"done", callOf("grep", Json::object(), Json{{"matches", Json::array()}}), Kind::done, {check, false, false}},
        {"done subagent",
         callOf("task", Json::object(), Json{{"toolUses", 4}}),
         Kind::done,
         {"4 tool uses", false, false}},
        {"stopped command",
         callOf("runTerminalCommand", Json::object(), Json{{"stopped", true}, {"exitCode", 137}}),
         Kind::done,
         {"Stopped", false, false}},
        {"exit code",
         callOf("runTerminalCommand", Json::object(), Json{{"exitCode", 3}}),
         Kind::failed,
         {"Exit code 3", true, false}},
        {"timed out",
         callOf("runTerminalCommand", Json::object(), Json{{"timedOut", true}}),
         Kind::failed,
         {"Timed out", true, false}},
        {"failed",
         callOf("editFile", Json::object(), Json{{"error", "no such file"}}),
         Kind::failed,
         {"Failed", true, false}},
        {"failed by a hook",
         callOf("editFile", Json::object(), Json{{"ok", true}}),
         Kind::failed,
         {"Failed", true, false}},
        {"declined",
         callOf("editFile", Json::object(), Json{{"declined", true}}),
         Kind::rejected,
         {"Declined", false, false}},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since all rows share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusMarkOf(c.call, ToolCallStatus{c.kind, nullptr, std::nullopt}), c.mark);
    }
}

TEST(ToolCallOutcome, ProgressKeepsItsLastEightLines) {
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QString::number(i);
    // The white space at the end is dropped before lines are counted, so the eight left are those
    // from index 12 on, the numbers 13 to 20.
    EXPECT_EQ(progressLines(twenty.join(u'\n') + "\n  \n"), twenty.mid(12).join(u'\n'));
    EXPECT_EQ(progressLines(QStringLiteral("a\nb")), "a\nb");
    // A blank line at the start is kept and counted: the empty piece before 1 and the seven
    // numbers make exactly eight lines.
    EXPECT_EQ(progressLines(QStringLiteral("\n1\n2\n3\n4\n5\n6\n7")), "\n1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(progressLines(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(progressLines(std::nullopt), std::nullopt);
}

TEST(ToolCallOutcome, OutputSpansByTool) {
    struct Case {
        const char *name;
        ToolCall call;
        std::vector<OutputSpan> spans;
    };
    // A read loses its number column where the numbers fit startLine, as 3 and 4 do for a start of
    // 3; the bare x stays as it is. "No output" comes in three tones: plain after an empty read or
    // search, error for a subagent without a summary, muted after a command.
    const Case cases[] = {
        {"text output", callOf("x", Json::object(), Json("done  \n")), {{"done", Tone::plain}}},
        {"other JSON", callOf("x", Json::object(), Json::array({1, 2})), {{"[1,2]", Tone::plain}}},
        {"read without line numbers",
         callOf("readFile", {{"path", "a"}}, Json{{"content", "     3\tthree\n     4\tfour"}, {"startLine", 3}}),
         {{"three\nfour", Tone::plain}}},
        {"read whose numbers don't fit",
         callOf("readFile", {{"path", "a"}}, Json{{"content", "x"}, {"startLine", 3}}),
         {{"x", Tone::plain}}},
        {"empty read", callOf("readFile", {{"path", "a"}}, Json{{"content", ""}}), {{"No output", Tone::plain}}},
        {"fetch error", callOf("webFetch", Json::object(), Json{{"error", "404"}}), {{"404", Tone::error}}},
        {"subagent",
         callOf("task", Json::object(), Json{{"changedFiles", {"a.txt"}}, {"summary", "Done."}}),
         {{"Changed 1 file:", Tone::muted}, {"\na.txt\n\n", Tone::plain}, {"Done.", Tone::plain}}},
        {"subagent without summary", callOf("explore", Json::object(), Json::object()), {{"No output", Tone::error}}},
        {"search list", callOf("glob", Json::object(), Json{{"files", {"a", "b"}}}), {{"a\nb", Tone::plain}}},
        {"empty search",
         callOf("grep", Json::object(), Json{{"matches", Json::array()}}),
         {{"No output", Tone::plain}}},
        {"command",
         callOf("runTerminalCommand", {{"command", "make"}}, Json{{"stdout", "ok \n"}, {"stderr", "warn"}}),
         {{"$ make\n", Tone::muted}, {"ok\n", Tone::plain}, {"warn\n", Tone::error}}},
        {"command printing nothing",
         callOf("runTerminalCommand", {{"command", "true"}}, Json{{"exitCode", 0}}),
         {{"$ true\n", Tone::muted}, {"No output", Tone::muted}}},
        {"free-form fields of an outside agent",
         callOf("x", Json::object(), Json{{"stdout", 5}}),
         {{"$ x\n", Tone::muted}, {"5\n", Tone::plain}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A shorter rule than the card's own title: the command if there is one, otherwise the
        // tool name. The command rows depend on it, as their first span is the title behind a
        // dollar sign.
        const QString title =
            c.call.input().contains("command") ? c.call.input()["command"].get<QString>() : c.call.name();
        EXPECT_EQ(outputSpans(c.call, title), c.spans);
    }
}

}  // namespace
}  // namespace pelto
