// Runs of tool calls on one card: what the summary says in both languages, when the card is open,
// what its status shows, and the cards inside it.
#include "features/chat/ui/tool/tool_call_group.h"

#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/tool/tool_group_tally.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "l10n/app_localizations.h"
#include "l10n/message_texts.h"
#include "shared/widgets/painted_element_view.h"
#include "testing/wait.h"

using namespace pelto;
using testing_calls::callOf;

namespace {

// The outputs the samples below share. Only the JSON matters here: outcomeOf reads a call's result
// from these keys, so a different key or value type would silently turn a row into a success.
const Json kOk = Json{{"ok", true}};
// Holds both keys on purpose: outcomeOf looks at "declined" before "error", so a refused call must
// not count as a failure.
const Json kDeclined = Json{{"declined", true}, {"error", "The user declined this call."}};
const Json kFailed = Json{{"error", "No such file."}};

// Adds only the first and last marker lines, so `body` has to bring its own file headings. One
// call can then touch several files.
Json patchOf(const QString &body) { return Json{{"patch", "*** Begin Patch\n" + body + "\n*** End Patch"}}; }

// Builds the list of pointers that toolGroupSummary takes. They point into `calls`, which lives
// until the summary has been returned as a string of its own.
QString summaryOf(const std::vector<ToolCall> &calls, bool chinese = false) {
    std::vector<const ToolCall *> pointers;
    for (const ToolCall &call : calls)
        pointers.push_back(&call);
    return toolGroupSummary(MessageTexts(chinese), pointers);
}

// Takes the call by value, so the sample passed in stays as it was. Without a `round` argument the
// call's round is cleared, even if the sample had one.
ToolCall withRef(ToolCall call, const char *ref, std::optional<qint64> round = std::nullopt) {
    call.request["toolRequest"]["ref"] = ref;
    call.round = round;
    return call;
}

// The inputs hold pointers to the elements of `calls`, not copies. The vector has to stay alive
// and must not grow while the inputs are in use, which is why the tests keep their vectors in
// named variables.
ToolCallGroupInputs inputsOf(const std::vector<ToolCall> &calls) {
    ToolCallGroupInputs inputs;
    for (const ToolCall &call : calls)
        inputs.calls.push_back(&call);
    return inputs;
}

}  // namespace

// Files are counted by path: reads of a.txt, b.txt and a.txt again give 2. Declined calls are left
// out while at least one other call remains, and counted when there is nothing else to tell. The
// last row lists its calls in a mixed order, subtask first and glob last, to show that the parts
// of a summary follow a fixed order of kinds and not the order of the calls.
TEST(ToolGroupTally, SummariesInBothLanguages) {
    const ToolCall readA = callOf("readFile", {{"path", "a.txt"}}, kOk);
    const ToolCall readB = callOf("readFile", {{"path", "b.txt"}}, kOk);
    const ToolCall grep = callOf("grep", {{"pattern", "x"}}, kOk);
    struct Case {
        const char *what;
        std::vector<ToolCall> calls;
        QString english;
        QString chinese;
    } cases[] = {
        {"a file read twice counts once",
         {readA, readB, readA, grep},
         "Read 2 files, searched once",
         "讀取了 2 個檔案、搜尋了 1 次"},
        {"every call declined: all are counted",
         {callOf("runTerminalCommand", {{"command", "ls"}}, kDeclined), callOf("webFetch", {{"url", "u"}}, kDeclined)},
         "Ran 1 command, fetched 1 page",
         "執行了 1 個指令、讀取了 1 個網頁"},
        {"the declined ones left out",
         {readA, callOf("runTerminalCommand", {{"command", "rm x"}}, kDeclined)},
         "Read 1 file",
         "讀取了 1 個檔案"},
        {"a patch that can't be read is one edit",
         {callOf("applyPatch", {{"patch", "nonsense"}}, kOk)},
         "Edited 1 file",
         "編輯了 1 個檔案"},
        {"a patch of two files",
         {callOf("applyPatch", patchOf("*** Update File: a.txt\n@@\n-a\n+b\n*** Delete File: c.txt"), kOk)},
         "Edited 2 files",
         "編輯了 2 個檔案"},
        {"an MCP tool named like a file tool",
         {callOf("mcp__files__readFile", {{"path", "a.txt"}}, kOk)},
         "Used 1 MCP tool",
         "使用了 1 個 MCP 工具"},
        {"a read without a path is another tool",
         {callOf("readFile", Json::object(), kOk), grep, grep},
         "Searched 2 times, used 1 tool",
         "搜尋了 2 次、使用了 1 次工具"},
        {"every kind, in order",
         {callOf("task", {{"prompt", "p"}}, kOk), callOf("explore", {{"prompt", "p"}}, kOk),
          callOf("webSearch", {{"query", "q"}}, kOk), callOf("editFile", {{"path", "a"}}, kOk),
          callOf("webFetch", {{"url", "u"}}, kOk), callOf("glob", {{"pattern", "*"}}, kOk)},
         "Searched once, edited 1 file, searched the web once, fetched 1 page, explored the code once, ran a subtask",
         "搜尋了 1 次、編輯了 1 個檔案、搜尋了 1 次網路、讀取了 1 個網頁、探索了 1 次程式碼、執行了 1 個子任務"},
    };
    // Each row is checked in both languages from the same calls, and `what` names the row that
    // failed.
    for (const Case &c : cases) {
        EXPECT_EQ(summaryOf(c.calls), c.english) << c.what;
        EXPECT_EQ(summaryOf(c.calls, true), c.chinese) << c.what;
    }
    // A tally with no calls gives an empty text.
    EXPECT_EQ(ToolGroupTally().summary(MessageTexts(false)), "");
    // The counts can also be set directly, without calls behind them. The first part starts with a
    // capital letter and the next one does not, so the sentence depends on which part comes first.
    ToolGroupTally counted;
    counted.reads = 3;
    counted.commands = 2;
    EXPECT_EQ(counted.summary(MessageTexts(false)), "Read 3 files, ran 2 commands");
}

// None of these inputs sets `context.live`, so no call can still be running: the one without
// output reads "Stopped" and shows no spinner. Failures win over refusals. In the second row an
// error and an exit code of 2 make "2 failed", and the declined edit is not mentioned.
TEST(ToolCallGroup, StatusOfAFinishedRun) {
    using Kind = ToolGroupStatus::Kind;
    const ToolCall ok = callOf("grep", {{"pattern", "x"}}, kOk);
    struct Case {
        const char *what;
        std::vector<ToolCall> calls;
        // The last value is true in just the rows whose text counts failures; stopped and declined
        // runs are not shown as errors.
        ToolGroupStatus status;
    } cases[] = {
        {"all succeeded", {ok, ok}, {Kind::check, {}, false}},
        {"two failed and one declined",
         {callOf("readFile", {{"path", "a"}}, kFailed), ok,
          callOf("runTerminalCommand", {{"command", "x"}}, Json{{"exitCode", 2}}),
          callOf("editFile", {{"path", "a"}}, kDeclined)},
         {Kind::text, "2 failed", true}},
        {"one declined", {ok, callOf("editFile", {{"path", "a"}}, kDeclined)}, {Kind::text, "Declined", false}},
        {"a call left without output", {ok, callOf("grep", {{"pattern", "y"}})}, {Kind::text, "Stopped", false}},
        // The card of a command the user stopped says "Stopped"; so does its run, not the check mark.
        {"a command the user stopped",
         {ok, callOf("runTerminalCommand", {{"command", "sleep 9"}}, Json{{"stopped", true}})},
         {Kind::text, "Stopped", false}},
        {"a timed-out command is a failure",
         {ok, callOf("runTerminalCommand", {{"command", "x"}}, Json{{"timedOut", true}})},
         {Kind::text, "1 failed", true}},
    };
    for (const Case &c : cases) {
        ToolCallGroup group(inputsOf(c.calls));
        // Compares the whole status at once; the text is printed as well, since a mismatch is hard
        // to read without it.
        EXPECT_EQ(group.status(), c.status) << c.what << ": " << group.status().text.toStdString();
        // Even a run with failures starts closed once it has finished outside a live reply.
        EXPECT_FALSE(group.expanded()) << c.what;
    }
}

// A run opens by itself only in a live reply, and there only while a call lacks its output or
// while nothing follows the run. The rows change one condition at a time to show that each of them
// matters.
TEST(ToolCallGroup, WhenTheCardIsOpen) {
    const std::vector<ToolCall> done = {callOf("grep", {{"pattern", "x"}}, kOk),
                                        callOf("glob", {{"pattern", "*"}}, kOk)};
    // The first call is finished and the second has no output, which is what makes the run count
    // as still running in a live reply.
    const std::vector<ToolCall> running = {done[0], callOf("glob", {{"pattern", "*"}})};
    struct Case {
        const char *what;
        // Points at one of the two vectors above, so the calls the group reads outlive every turn
        // of the loop.
        const std::vector<ToolCall> *calls;
        bool live;
        bool endsMessage;
        bool open;
    } cases[] = {
        {"a call still runs", &running, true, false, true},
        {"finished, at the end of a reply being written", &done, true, true, true},
        {"finished, followed by text while the reply is written", &done, true, false, false},
        {"the reply ended", &done, false, true, false},
    };
    for (const Case &c : cases) {
        ToolCallGroupInputs inputs = inputsOf(*c.calls);
        inputs.context.live = c.live;
        inputs.endsMessage = c.endsMessage;
        ToolCallGroup group(inputs);
        EXPECT_EQ(group.isExpanded(), c.open) << c.what;
        // The cards inside exist only while the run is open: two when open, none when closed. Code
        // that asks for cards() has to expect an empty list.
        EXPECT_EQ(group.cards().size(), c.open ? 2u : 0u) << c.what;
        // The header takes taps whether the run is open or closed. The test of a waiting run below
        // covers the exception.
        EXPECT_TRUE(group.tappable()) << c.what;
    }

    // Opened by a tap, a run stays open after the reply ends; a spinner shows while a call runs.
    ToolCallGroupInputs inputs = inputsOf(running);
    inputs.context.live = true;
    ToolCallGroup group(inputs);
    EXPECT_EQ(group.status().kind, ToolGroupStatus::Kind::spinner);
    // The run is open without a tap, so the first tap closes it and the second opens it again,
    // this time as the user's choice.
    group.toggle();
    EXPECT_FALSE(group.isExpanded()) << "the tap chooses the opposite of what shows";
    group.toggle();
    // These inputs leave `live` unset, which closes an untouched run, as the last row above shows.
    // That it stays open can only come from the earlier tap.
    group.update(inputsOf(done));
    EXPECT_TRUE(group.isExpanded());
    EXPECT_EQ(group.status().kind, ToolGroupStatus::Kind::check);
}

TEST(ToolCallGroup, ARunWaitingForTheUserIsOpenAndItsRoundWaitsItsTurn) {
    // Round 4: a read, then an edit the chat asks about, then two more calls of that round; a
    // call of the next round does not wait on the edit.
    const std::vector<ToolCall> calls = {
        withRef(callOf("readFile", {{"path", "a"}}, kOk), "r0", 4),
        withRef(callOf("editFile", {{"path", "a"}}, std::nullopt, QStringLiteral("@@ -1 +1 @@\n-a\n+b\n")), "r1", 4),
        withRef(callOf("grep", {{"pattern", "x"}}), "r2", 4), withRef(callOf("glob", {{"pattern", "*"}}), "r3", 4),
        withRef(callOf("listDirectory", {{"path", "."}}), "r4", 5)};
    // The approval is made from calls[1] and `awaitingIndex` names the same position. The two have
    // to agree, or the question would belong to another card than the one that waits.
    auto approval = std::make_shared<ToolApproval>(calls[1]);
    std::vector<ToolAnswer> answers;
    ToolCallGroupInputs inputs = inputsOf(calls);
    inputs.context.live = true;
    inputs.awaitingIndex = 1;
    inputs.context.approval = approval;
    // The callback refers to `answers`, which is declared before the group and so outlives it.
    inputs.context.onAnswer = [&](ToolAnswer answer) { answers.push_back(answer); };
    ToolCallGroup group(inputs);
    EXPECT_TRUE(group.isExpanded());
    EXPECT_FALSE(group.tappable()) << "the header can't close a run that waits";
    EXPECT_EQ(group.status().kind, ToolGroupStatus::Kind::none) << "the waiting card says it needs approval";
    // toggle() is called directly, past the header's own check, to show that the group itself
    // refuses to close while it waits.
    group.toggle();
    EXPECT_TRUE(group.isExpanded());
    const std::vector<const ToolCallView *> cards = group.cards();
    // Stops the test here if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(cards.size(), 5u);
    QStringList statuses;
    // A finished call has no status text, as its header paints a check mark instead. The tick
    // stands in for that, so all five cards can be compared as one list.
    for (const ToolCallView *card : cards)
        statuses.append(card->header()->inputs().status.text.value_or("✓"));
    // The third, fourth and fifth calls all lack output. Only the round tells them apart: the two
    // of round 4 wait behind the edit, while the one of round 5 counts as running.
    EXPECT_EQ(statuses, (QStringList{"✓", "Needs approval", "Waiting its turn", "Waiting its turn", "Running…"}));
    ASSERT_NE(cards[1]->approval(), nullptr) << "the waiting card asks its question";
    EXPECT_EQ(cards[0]->approval(), nullptr);
}

// Compares card addresses and not contents, since a card built anew with equal contents would look
// the same to any other check.
TEST(ToolCallGroup, AStreamedUpdateOfTheSameCallsKeepsTheCards) {
    std::vector<ToolCall> calls = {callOf("grep", {{"pattern", "x"}}, kOk), callOf("glob", {{"pattern", "*"}})};
    Reasoning thought;
    thought.text = "Now the files.";
    thought.round = 2;
    ToolCallGroupInputs inputs = inputsOf(calls);
    inputs.context.live = true;
    // The thought is passed by pointer like the calls, so it has to live as long as the inputs
    // that name it.
    inputs.reasoningBefore = {{1, &thought}};
    ToolCallGroup group(inputs);
    ASSERT_EQ(group.thoughts().size(), 1u);
    const ToolCallView *card = group.cards()[1];
    // The same calls in a new copy of the message: nothing is built again.
    const std::vector<ToolCall> copy = calls;
    // The copies have equal contents at new addresses. A group that recognised its calls by
    // pointer would fail the check below.
    const Reasoning thoughtCopy = thought;
    ToolCallGroupInputs again = inputsOf(copy);
    again.context.live = true;
    again.reasoningBefore = {{1, &thoughtCopy}};
    group.update(again);
    EXPECT_EQ(group.cards()[1], card);
    // The call finished: its card stays the same view, now done.
    std::vector<ToolCall> finished = copy;
    finished[1].output = kOk;
    ToolCallGroupInputs later = inputsOf(finished);
    later.context.live = true;
    // With both calls done, a live run stays open only at the end of the message. Without this
    // line the group would close and cards() would be empty.
    later.endsMessage = true;
    later.reasoningBefore = {{1, &thoughtCopy}};
    group.update(later);
    ASSERT_EQ(group.cards().size(), 2u);
    EXPECT_EQ(group.cards()[1], card);
    // No text means the check mark, so the kept card did take in the new output.
    EXPECT_FALSE(group.cards()[1]->header()->inputs().status.text.has_value());
}

TEST(ToolCallGroup, TappingTheHeaderOpensAndClosesIt) {
    const std::vector<ToolCall> calls = {callOf("grep", {{"pattern", "x"}}, kOk),
                                         callOf("glob", {{"pattern", "*"}}, kOk)};
    // The view takes ownership of the element; the plain pointer stays valid as long as `view`
    // exists.
    auto element = std::make_unique<ToolCallGroup>(inputsOf(calls));
    ToolCallGroup *group = element.get();
    PaintedElementView view(std::move(element));
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lays the group out at the view's width before its header's place is read, so that the click
    // below lands on the header.
    group->heightForWidth(600);
    const QPoint header = group->headerRect().center();
    // The last call is the glob, whose pattern "*" is its title.
    EXPECT_EQ(group->title(), "*") << "the last call's title shows while closed";
    QTest::mouseClick(&view, Qt::LeftButton, {}, header);
    // Waits for the change with a time limit, so the test does not depend on it happening within
    // the click itself.
    EXPECT_TRUE(testing_support::waitUntil([&] { return group->isExpanded(); }));
    EXPECT_EQ(group->cards().size(), 2u);
    // Clicks the point measured while the run was closed, so this also needs the header to stay in
    // place when the cards open below it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, header);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !group->isExpanded(); }));
}
