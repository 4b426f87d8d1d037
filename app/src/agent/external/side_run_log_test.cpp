/*
 * Feeds hand-made protocol updates into the log and inspects the steps and the number of
 * notifications. The tests cover how streamed chunks join, how scattered facts about one call
 * gather in one step, and how a run ends while a listener removes itself.
 */
#include "agent/external/side_run_log.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

Json chunk(const char *kind, const char *text) {
    return Json{{"sessionUpdate", kind}, {"content", {{"type", "text"}, {"text", text}}}};
}

std::vector<SideRunStepKind> kinds(const SideRunLog &log) {
    std::vector<SideRunStepKind> out;
    for (const SideRunStep &step : log.steps())
        out.push_back(step.kind);
    return out;
}

TEST(SideRunLogTest, ChunksOfOneKindMergeUntilAnotherComesBetween) {
    SideRunLog log;
    int notified = 0;
    log.addListener([&] { ++notified; });
    log.start("question");
    for (const char *part : {"a", "b", "c"})
        log.apply(chunk("agent_thought_chunk", part));
    log.apply(chunk("agent_message_chunk", "answer"));
    log.apply(chunk("agent_message_chunk", " more"));
    log.apply(chunk("agent_thought_chunk", "d"));
    using K = SideRunStepKind;
    EXPECT_EQ(kinds(log), (std::vector<K>{K::prompt, K::thought, K::text, K::thought}));
    EXPECT_EQ(log.steps()[1].text, "abc");
    EXPECT_EQ(log.steps()[2].text, "answer more");
    // One for start, three for a, b and c, two for the answer's parts and one for d.
    EXPECT_EQ(notified, 7);

    // Kinds the log doesn't record change nothing and tell no one.
    log.apply(Json{{"sessionUpdate", "plan"}, {"entries", Json::array()}});
    log.apply(Json{{"sessionUpdate", "usage_update"}});
    EXPECT_EQ(notified, 7);
    EXPECT_EQ(log.steps().size(), 4u);

    // The earlier steps vanish, though finish was never called for the first run.
    log.start("again");
    EXPECT_EQ(kinds(log), (std::vector<K>{K::prompt}));
    EXPECT_TRUE(log.running());
}

TEST(SideRunLogTest, ToolStepsFollowTheirCall) {
    SideRunLog log;
    log.start("p");
    // Makes the step itself and takes "read" as its title for now; the title in the next update
    // replaces it.
    log.permission(Json{{"toolCallId", "t1"}, {"name", "read"}}, true);  // before any update of it
    log.apply(Json{{"sessionUpdate", "tool_call"},
                   {"toolCallId", "t1"},
                   {"title", "Read main.c"},
                   {"kind", "read"},
                   {"status", "pending"},
                   {"rawInput", {{"path", "main.c"}}},
                   {"content",
                    {{{"type", "content"}, {"content", {{"type", "text"}, {"text", "looking"}}}},
                     {{"type", "diff"}, {"path", "/a/b.c"}},
                     {{"type", "terminal"}, {"terminalId", "term-1"}},
                     {{"type", "image"}}}}});
    // Changes the status only: the name "other" must not displace the title already set.
    log.apply(
        Json{{"sessionUpdate", "tool_call_update"}, {"toolCallId", "t1"}, {"status", "completed"}, {"name", "other"}});
    log.apply(Json{{"sessionUpdate", "tool_call_update"}, {"status", "failed"}});  // no id: nothing
    const std::vector<SideRunStep> steps = log.steps();
    // The prompt and a single tool step, as the permission and both updates with id t1 meet in
    // one.
    ASSERT_EQ(steps.size(), 2u);
    const SideRunStep &step = steps[1];
    EXPECT_EQ(step.title, "Read main.c");
    EXPECT_EQ(step.toolKind, "read");
    EXPECT_EQ(step.status, "completed");
    EXPECT_EQ(step.allowed, true);
    EXPECT_EQ(step.input, "{\n  \"path\": \"main.c\"\n}");
    // One line for each of the first three items; the image adds none.
    EXPECT_EQ(step.text, "looking\nDiff: /a/b.c\nTerminal term-1");

    SideRunLog named;
    // This log was never started, so there is no prompt and the tool step stands at index 0.
    named.apply(Json{{"sessionUpdate", "tool_call"}, {"toolCallId", "x"}, {"name", "grep"}});
    named.apply(Json{{"sessionUpdate", "tool_call_update"}, {"toolCallId", "x"}, {"title", "Search for foo"}});
    EXPECT_EQ(named.steps()[0].title, "Search for foo");
}

TEST(SideRunLogTest, FinishEndsTheRunAndListenersMayLeave) {
    SideRunLog log;
    int first = 0;
    int second = 0;
    int firstId = 0;
    // The id is captured by reference because it is known only once addListener has returned,
    // which is before the listener first runs.
    firstId = log.addListener([&] {
        ++first;
        log.removeListener(firstId);
    });
    log.addListener([&] { ++second; });
    log.start("p");
    log.finish();
    EXPECT_FALSE(log.running());
    // Ending without an error adds no step, so just the prompt is left.
    EXPECT_EQ(log.steps().size(), 1u);
    log.start("p");
    log.finish(QStringLiteral("It failed."));
    EXPECT_EQ(log.steps().back().kind, SideRunStepKind::error);
    EXPECT_EQ(log.steps().back().text, "It failed.");
    EXPECT_EQ(first, 1);
    // Two starts and two finishes reach the second listener, while the first left during its first
    // call.
    EXPECT_EQ(second, 4);
}

}  // namespace
}  // namespace pelto
