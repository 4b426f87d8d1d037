/*
 * Checks how exit codes, hook output and model answers become outcomes, by running tables of
 * inputs through the readers and comparing whole outcomes for equality. The first two tests cover
 * a single hook, a command run or a model's answer; the others cover the question put to the model
 * and the merging of several outcomes. No process or model is started, as the functions under test
 * take plain values and return plain values. The tests share only the constant for an absent text,
 * so they can run in any order.
 */
#include "agent/hooks/hook_outcomes.h"

#include <gtest/gtest.h>

using namespace pelto::hooks;

namespace {

// Typed as optional text, so a braced outcome can leave out its first value, the context, or its
// last, the reason, with the decision between them. A row such as {none, HookDecision::block, "no
// rm"} therefore reads as no context, a block, and a reason.
const std::optional<QString> none = std::nullopt;

struct ExitCase {
    const char *name;
    HookEvent event;
    int exitCode;
    const char *errorText;
    const char *output;
    // A row that writes {} here expects an outcome without context, decision or reason.
    HookOutcome expected;
};

}  // namespace

// The rows follow the exit code first. With 2, PreToolUse is blocked and the trimmed error text is
// the reason, so " no rm \n" gives "no rm"; blank error text lets the output stand in. With 1,
// even a block written in the output counts for nothing. With 0, the event decides what the output
// may do: the same top-level block is honoured on Stop but dropped on SubagentStart and
// SessionEnd.
TEST(HookOutcome, ReadsExitCodesAndJsonOutput) {
    const ExitCase cases[] = {
        {"exit 2 blocks with the error text",
         HookEvent::preToolUse,
         2,
         " no rm \n",
         "ignored",
         {none, HookDecision::block, "no rm"}},
        {"exit 2 without error text uses the output",
         HookEvent::preToolUse,
         2,
         "  ",
         " out ",
         {none, HookDecision::block, "out"}},
        {"exit 2 with nothing blocks without reason",
         HookEvent::preToolUse,
         2,
         "",
         "",
         {none, HookDecision::block, none}},
        {"exit 2 on PermissionRequest is empty", HookEvent::permissionRequest, 2, "no", "", {}},
        {"exit 2 on SessionStart is empty", HookEvent::sessionStart, 2, "no", "", {}},
        {"exit 2 on Notification is empty", HookEvent::notification, 2, "no", "", {}},
        {"exit 1 ignores a block in the output", HookEvent::preToolUse, 1, "", R"({"decision":"block"})", {}},
        {"plain output is prompt context",
         HookEvent::userPromptSubmit,
         0,
         "",
         "  extra  ",
         {"extra", HookDecision::none, none}},
        {"plain output means nothing on PreToolUse", HookEvent::preToolUse, 0, "", "hello", {}},
        {"an object replaces the plain context",
         HookEvent::userPromptSubmit,
         0,
         "",
         R"({"reason":"r"})",
         {none, HookDecision::none, "r"}},
        {"approve allows",
         HookEvent::preToolUse,
         0,
         "",
         R"({"decision":"approve"})",
         {none, HookDecision::allow, none}},
        {"permissionDecision deny blocks with its reason",
         HookEvent::preToolUse,
         0,
         "",
         R"({"hookSpecificOutput":{"permissionDecision":"deny","permissionDecisionReason":" nope "}})",
         {none, HookDecision::block, "nope"}},
        {"an unknown permissionDecision wins over decision",
         HookEvent::preToolUse,
         0,
         "",
         R"({"decision":"block","hookSpecificOutput":{"permissionDecision":"maybe"}})",
         {}},
        {"PermissionRequest deny without message",
         HookEvent::permissionRequest,
         0,
         "",
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny"}}})",
         {none, HookDecision::block, none}},
        {"PermissionRequest allow",
         HookEvent::permissionRequest,
         0,
         "",
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":"x"}}})",
         {none, HookDecision::allow, none}},
        {"Stop block with context",
         HookEvent::stop,
         0,
         "",
         R"({"decision":"block","reason":"go on","hookSpecificOutput":{"additionalContext":" more "}})",
         {"more", HookDecision::block, "go on"}},
        {"SubagentStart keeps only context",
         HookEvent::subagentStart,
         0,
         "",
         R"({"decision":"block","hookSpecificOutput":{"additionalContext":"ctx"}})",
         {"ctx", HookDecision::none, none}},
        {"SessionEnd ignores objects", HookEvent::sessionEnd, 0, "", R"({"decision":"block"})", {}},
        {"broken JSON falls back to the plain outcome",
         HookEvent::sessionStart,
         0,
         "",
         "{not json",
         {"{not json", HookDecision::none, none}},
    };
    // The row's name is printed on a mismatch, since the loop gives all rows the same source line.
    for (const ExitCase &c : cases)
        EXPECT_EQ(hookOutcome(c.event, c.exitCode, c.errorText, c.output), c.expected) << c.name;
}

// An object is found even inside prose, as in the first row, but `ok` must be a real boolean: the
// text "false" gives no outcome at all, which differs from the empty outcome of `ok` true.
// `impossible` lifts the block on Stop but not on PreToolUse, and a refusal on PermissionRequest
// stays empty. The row "} before {" has both braces in the wrong order, so there is no object to
// cut out.
TEST(HookOutcome, ReadsPromptHookAnswers) {
    struct Case {
        HookEvent event;
        const char *answer;
        std::optional<HookOutcome> expected;
    };
    const Case cases[] = {
        {HookEvent::stop, R"(Sure: {"ok": false} done)", HookOutcome{none, HookDecision::block, none}},
        {HookEvent::stop, R"({"ok": false, "impossible": true})", HookOutcome{}},
        {HookEvent::preToolUse, R"({"ok": false, "impossible": true, "reason": " why "})",
         HookOutcome{none, HookDecision::block, "why"}},
        {HookEvent::permissionRequest, R"({"ok": false})", HookOutcome{}},
        {HookEvent::preToolUse, R"({"ok": "false"})", std::nullopt},
        {HookEvent::preToolUse, "} before {", std::nullopt},
        {HookEvent::preToolUse, "no object", std::nullopt},
        {HookEvent::preToolUse, R"({"ok": true})", HookOutcome{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(promptHookOutcome(c.event, c.answer), c.expected) << c.answer;
}

TEST(HookOutcome, FillsThePromptQuestion) {
    // The C++ literal holds one backslash before $5; it is removed, while the bare placeholder is
    // replaced by the JSON where it stands.
    const QString placed = promptHookQuestion("Check $ARGUMENTS and cost \\$5", R"({"a":1})");
    EXPECT_TRUE(placed.contains("\n\nCheck {\"a\":1} and cost $5\n\n")) << placed.toStdString();
    EXPECT_TRUE(placed.startsWith("You are evaluating a hook in a coding agent."));

    // An escaped placeholder loses its backslash but is not filled in, so the JSON is added after
    // the prompt instead of being left out.
    const QString escaped = promptHookQuestion("Keep \\$ARGUMENTS", R"({"a":1})");
    EXPECT_TRUE(escaped.contains("Keep $ARGUMENTS\n\n{\"a\":1}\n\nAnswer with a JSON object alone"))
        << escaped.toStdString();
}

TEST(HookOutcome, CombinesByTheStrongestDecision) {
    // Block beats ask and allow whatever the order. The reason comes from the first block that has
    // one, so "fine" is dropped with its allow, while "ctx" survives although the ask that carried
    // it lost.
    const HookOutcome combined = combineHookOutcomes({
        {none, HookDecision::allow, "fine"},
        {none, HookDecision::block, "first"},
        {none, HookDecision::block, none},
        {"ctx", HookDecision::ask, none},
    });
    EXPECT_EQ(combined, (HookOutcome{"ctx", HookDecision::block, "first"}));
    EXPECT_EQ(combineHookOutcomes({}), HookOutcome{});
    // Contexts are joined in order with a blank line between them, and a reason is kept even where
    // no hook decided anything.
    EXPECT_EQ(combineHookOutcomes({{"a", HookDecision::none, none}, {"b", HookDecision::none, "r"}}),
              (HookOutcome{"a\n\nb", HookDecision::none, "r"}));
}
