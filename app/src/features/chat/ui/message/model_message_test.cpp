// A reply as the transcript shows it: its pieces' views, the activity line while it is written, the
// notices of why it stopped, its sources and its status row.
#include "features/chat/ui/message/model_message.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/message/inline_row.h"
#include "features/chat/ui/message/model_message_parts.h"
#include "features/chat/ui/message/reply_markdown.h"
#include "features/chat/ui/tool/tool_call_group.h"
#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/branch_switcher_element.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/typing_indicator.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/painted_element_view.h"
#include "testing/wait.h"

using namespace pelto;
using testing_calls::callOf;
using testing_support::waitUntil;

namespace {

// A call made after `offset` characters of the reply's text. An `output` of std::nullopt stands
// for a call still running, while the default is a finished one. Tests that follow several calls
// through updates give each its own `ref`.
ToolCall callAt(const QString &name, Json input, qint64 offset, std::optional<Json> output = Json{{"ok", true}},
                const char *ref = "r") {
    ToolCall call = callOf(name, std::move(input), std::move(output));
    call.request["toolRequest"]["ref"] = ref;
    call.offset = offset;
    return call;
}

// Keeps a pointer to the message, so callers pass a named message that outlives the update, never
// a temporary.
ModelMessageInputs inputsFor(const ChatMessage &message) {
    ModelMessageInputs inputs;
    inputs.message = &message;
    return inputs;
}

// Asks for the tooltip at the centre of each element, so the row must have been laid out. An
// element without a tooltip still adds its entry, which keeps the indices of the list equal to
// those of the row.
QStringList tipsOf(const InlineRow &row) {
    QStringList tips;
    for (std::size_t i = 0; i < row.count(); ++i)
        tips.append(row.toolTipAt(row.rectOf(i).center()));
    return tips;
}

}  // namespace

// The cases cover the order of precedence as well as the wording: an open approval wins over a
// running call, and a running call over plain thinking. A retry without a reason shows the total
// from kRetryAttempts, and one with a reason shows the reason instead.
TEST(ModelMessage, TheActivityLineSaysWhatTheReplyDoes) {
    ChatMessage reply(ChatRole::model, "Working on it");
    const ToolCall running = callAt("grep", {{"pattern", "x"}}, 0, std::nullopt);
    // The blanks and the ending in capitals check that the app's name is trimmed and loses ".app"
    // in any case: " Safari.APP " becomes "Safari".
    const ToolCall computer = callAt("computer", {{"action", "click"}, {"app", " Safari.APP "}}, 0, std::nullopt);
    // Names an app too, but listing apps does not use it, so the line has to stay with "the
    // computer".
    const ToolCall listing = callAt("computer", {{"action", "list_apps"}, {"app", "Safari"}}, 0, std::nullopt);
    struct Case {
        std::vector<ToolCall> calls;
        std::optional<qint64> attempt;
        std::optional<QString> reason;
        bool approval;
        QString label;
        QString detail;
        AgentActivity activity;
    } cases[] = {
        {{}, 2, std::nullopt, false, "Trying again (2 of 4)…", "Esc to stop", AgentActivity::retrying},
        {{},
         3,
         QString("The server is busy."),
         false,
         "Trying again (3): The server is busy.",
         "Esc to stop",
         AgentActivity::retrying},
        {{running}, std::nullopt, std::nullopt, true, "Waiting for your answer", "", AgentActivity::waiting},
        {{running}, std::nullopt, std::nullopt, false, "Working…", "Esc to stop", AgentActivity::working},
        {{}, std::nullopt, std::nullopt, false, "Thinking…", "Esc to stop", AgentActivity::thinking},
        {{computer}, std::nullopt, std::nullopt, false, "Using Safari…", "Esc to stop", AgentActivity::working},
        {{listing}, std::nullopt, std::nullopt, false, "Using the computer…", "Esc to stop", AgentActivity::working},
    };
    for (const Case &c : cases) {
        // The same reply serves each case; only its calls change, and its text stays non-blank, so
        // "Thinking…" is shown even after some text has been written.
        reply.toolCalls = c.calls;
        const ActivityLine line = activityLineFor(reply, c.attempt, c.reason, c.approval);
        EXPECT_EQ(line.label, c.label);
        EXPECT_EQ(line.detail, c.detail) << c.label.toStdString();
        EXPECT_EQ(line.activity, c.activity) << c.label.toStdString();
    }
    // The reply still holds the calls of the last case, so this view is built with a call that has
    // no output.
    ModelMessageInputs inputs = inputsFor(reply);
    inputs.generating = true;
    ModelMessage view(inputs);
    ASSERT_TRUE(view.indicator());
    EXPECT_EQ(view.statusRow(), nullptr) << "while written, the activity line only";
}

// Each case sets one reason for stopping and expects exactly one notice. On an older reply the
// kinds differ: the turn limit keeps its button but disables it, while a cut-off reply shows no
// button at all.
TEST(ModelMessage, NoticesOfWhyTheReplyStopped) {
    struct Case {
        const char *what;
        std::optional<qint64> turns;
        std::optional<double> spend;
        std::optional<ReplyInterruption> cut;
        bool last;  // the actions are given
        QString message;
        bool button;
        bool enabled;
    } cases[] = {
        {"the turn limit on the last reply",
         25,
         {},
         {},
         true,
         "Stopped after 25 rounds of tool calls, the limit in Settings.",
         true,
         true},
        {"the turn limit on an older reply",
         25,
         {},
         {},
         false,
         "Stopped after 25 rounds of tool calls, the limit in Settings.",
         true,
         false},
        {"a whole spending limit",
         {},
         5.0,
         {},
         true,
         "Paused as this chat's cost passed $5, the spending limit in Settings.",
         true,
         true},
        {"a spending limit with cents",
         {},
         2.5,
         {},
         true,
         "Paused as this chat's cost passed $2.50, the spending limit in Settings.",
         true,
         true},
        {"cut off when the app closed, last",
         {},
         {},
         ReplyInterruption{},
         true,
         "This reply was cut off when the app closed. Continue asks the model to check what it already did, then carry "
         "on.",
         true,
         true},
        {"cut off by an error, older",
         {},
         {},
         ReplyInterruption{QString("Overloaded")},
         false,
         "This reply was cut off before it finished: Overloaded. Continue asks the model to check what it already did, "
         "then carry on; pick another model in the composer first to carry on with that one.",
         false,
         false},
    };
    // An interruption without a reason reads as the app having closed; one with a reason quotes it
    // and adds the hint about another model. Amounts drop the cents when whole: 5.0 gives "$5" and
    // 2.5 gives "$2.50".
    for (const Case &c : cases) {
        ChatMessage reply(ChatRole::model, "Partly done.");
        reply.toolTurnLimit = c.turns;
        reply.spendLimit = c.spend;
        reply.interruption = c.cut;
        int continued = 0;
        ModelMessageInputs inputs = inputsFor(reply);
        // Both callbacks raise the same counter, so the check below proves that the button runs
        // one of them once, but not which one.
        if (c.last) {
            inputs.onContinue = [&] { ++continued; };
            inputs.onResume = [&] { ++continued; };
        }
        ModelMessage view(inputs);
        // Fatal on purpose, as front() on an empty list is undefined.
        ASSERT_EQ(view.notices().size(), 1u) << c.what;
        const LimitNotice &notice = *view.notices().front();
        EXPECT_EQ(notice.message(), c.message) << c.what;
        EXPECT_EQ(notice.showsButton(), c.button) << c.what;
        EXPECT_EQ(notice.continueButton().usable(), c.enabled) << c.what;
        EXPECT_EQ(notice.continueButton().label, "Continue");
        if (c.enabled) {
            notice.continueButton().action();
            EXPECT_EQ(continued, 1) << c.what;
        }
        // No notice while the reply is still written.
        inputs.generating = true;
        // The update takes the notice out of the view, so the reference `notice` must not be used
        // from here on.
        view.update(inputs);
        EXPECT_TRUE(view.notices().empty()) << c.what;
    }
}

// Builds the fullest row first, with six elements: branch switcher, "Stopped", copy, regenerate,
// branch and usage. It then takes away what an older reply with a blank text lacks.
TEST(ModelMessage, TheStatusRowOfAFinishedReply) {
    ChatMessage reply(ChatRole::model, "  The answer, with blanks around it.\n");
    reply.stopped = true;
    // The switcher needs another branch to go to, and the one given here is enough for it to
    // appear.
    reply.otherBranches = {{ChatMessage(ChatRole::model, "Before")}};
    reply.branchIndex = 1;
    ModelMessageInputs inputs = inputsFor(reply);
    inputs.onRegenerate = [] {};
    inputs.onBranch = [] {};
    inputs.switchBranch = [](qint64) {};
    inputs.usage = UsageSummary{"12K tokens · $0.42", "model-a\n12K in"};
    inputs.isLatestReply = true;
    ModelMessage view(inputs);
    InlineRow *row = view.statusRow();
    ASSERT_TRUE(row);
    // Also lays the row out, which tipsOf below relies on for its rectangles.
    EXPECT_EQ(row->heightForWidth(700), ModelMessage::kStatusRowHeight);
    const QStringList tips = tipsOf(*row);
    // Fatal because the checks below read fixed positions up to 5.
    ASSERT_EQ(tips.size(), 6);
    EXPECT_TRUE(dynamic_cast<BranchSwitcherElement *>(row->at(0))) << "the branch switcher first";
    EXPECT_EQ(tips.mid(2, 3), (QStringList{"Copy", "Regenerate", "Branch into a new chat"}));
    EXPECT_TRUE(tips[5].contains("model-a")) << "the usage label's tooltip";
    auto *stopped = dynamic_cast<LabelElement *>(row->at(1));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->text(), "Stopped");
    auto *copy = dynamic_cast<CopyButtonElement *>(row->at(2));
    ASSERT_TRUE(copy);
    copy->press();
    // The text has blanks at both ends, so a copy that trimmed it would fail here.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), reply.text) << "the whole text, blanks and all";
    EXPECT_EQ(row->groupOpacity(), 1) << "the latest reply shows its actions always";

    // An older reply shows them only under the pointer; a blank text has no copy button.
    reply.text = " \n";
    inputs.isLatestReply = false;
    inputs.onRegenerate = nullptr;
    view.update(inputs);
    // Fetched again because an update may put another element in the old row's place.
    row = view.statusRow();
    // The row has changed its elements, so it needs a new layout before tipsOf reads their
    // rectangles.
    view.heightForWidth(700);
    const QStringList older = tipsOf(*row);
    // Six less copy and regenerate leaves four, and the branch button moves from index 4 to 2.
    ASSERT_EQ(older.size(), 4);
    EXPECT_EQ(older[2], "Branch into a new chat") << "no copy for a blank text, no Regenerate without the action";
    EXPECT_EQ(row->groupOpacity(), 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, {});
    view.heightForWidth(700);
    // The event's own positions are left empty; the view goes by the point passed beside it.
    view.mouseMove(move, QPoint(10, 2));
    EXPECT_TRUE(row->groupShown());
    view.mouseLeave();
    EXPECT_FALSE(row->groupShown());
}

// Keeps the addresses of the views and the count of built blocks from before the stream and
// compares them afterwards. Equal addresses show that the views were kept, and an equal count
// shows that the first text was not built again.
TEST(ModelMessage, AStreamedTokenLaysOutOnlyTheLastPiece) {
    ChatMessage reply(ChatRole::model, "First I read.\n\nThen more.");
    reply.toolCalls = {callAt("readFile", {{"path", "a.txt"}}, 13, Json{{"content", "a"}}, "r1"),
                       callAt("grep", {{"pattern", "x"}}, 14, Json{{"matches", 0}}, "r2")};
    ModelMessageInputs inputs = inputsFor(reply);
    inputs.generating = true;
    ModelMessage view(inputs);
    view.heightForWidth(700);
    const std::vector<ReplyPiece> &pieces = view.pieces();
    ASSERT_EQ(pieces.size(), 3u);
    auto *first = dynamic_cast<ReplyMarkdown *>(view.viewOf(pieces[0]));
    auto *group = dynamic_cast<ToolCallGroup *>(view.viewOf(pieces[1]));
    auto *last = dynamic_cast<ReplyMarkdown *>(view.viewOf(pieces[2]));
    ASSERT_TRUE(first && group && last);
    // Read after the first layout, so that the blocks built for it are already counted.
    const qsizetype firstBuilt = first->builtBlocks();
    for (int token = 0; token < 20; ++token) {
        ChatMessage next = reply;  // every update is a new copy of the message
        // The text grows past both calls' offsets, so only the slice after them changes.
        next.text += QStringLiteral(" word%1").arg(token);
        reply = next;
        inputs.message = &reply;
        view.update(inputs);
        // Laid out after each token, as the transcript would, so that a needless rebuild would
        // show in the count.
        view.heightForWidth(700);
    }
    ASSERT_EQ(view.pieces().size(), 3u);
    EXPECT_EQ(view.viewOf(view.pieces()[0]), first);
    EXPECT_EQ(view.viewOf(view.pieces()[1]), group);
    EXPECT_EQ(view.viewOf(view.pieces()[2]), last);
    EXPECT_EQ(first->builtBlocks(), firstBuilt) << "the text before the calls is never built again";
    EXPECT_TRUE(last->text().endsWith(u"word19"));

    // A new call after the text turns the trailing slice into text before a card.
    reply.toolCalls.push_back(
        callAt("runTerminalCommand", {{"command", "make"}}, reply.text.size(), std::nullopt, "r3"));
    // The new call stands at the very end of the text, so no slice follows it and there are four
    // pieces: text, group, text, card. The third was the trailing text until now and has to keep
    // its view.
    view.update(inputs);
    ASSERT_EQ(view.pieces().size(), 4u);
    EXPECT_EQ(view.viewOf(view.pieces()[2]), last);
    // One card, although there are three calls: the two in the group are not counted among the
    // cards.
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_EQ(view.cards()[0]->header()->inputs().status.text, "Running…");
}

// The call has no output, which alone would read as "Running…"; the open approval has to turn both
// the card's status and the activity line into a question.
TEST(ModelMessage, TheWaitingCallAsksOnItsCard) {
    ChatMessage reply(ChatRole::model, "Editing.");
    // Offset 8 is the length of "Editing.", so the call follows the whole text.
    reply.toolCalls = {callAt("editFile", {{"path", "a.txt"}}, 8, std::nullopt, "r1")};
    reply.toolCalls[0].diff = QStringLiteral("@@ -1 +1 @@\n-a\n+b\n");
    std::vector<ToolAnswer> answers;
    ModelMessageInputs inputs = inputsFor(reply);
    inputs.generating = true;
    // The approval is made from the same call the reply holds, which is how the card can be
    // matched to the question.
    inputs.approval = std::make_shared<ToolApproval>(reply.toolCalls[0]);
    inputs.onApprove = [&](ToolAnswer answer) { answers.push_back(answer); };
    ModelMessage view(inputs);
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_EQ(view.cards()[0]->header()->inputs().status.text, "Needs approval");
    EXPECT_TRUE(view.cards()[0]->approval());
    EXPECT_EQ(view.indicator()->labelText().text(), "Waiting for your answer");
}

// Two rounds each edit a file, and a line is expected before the second alone. Its button must
// pass on the number of that round.
TEST(ModelMessage, CheckpointLinesRestoreTheirRound) {
    ChatMessage reply(ChatRole::model, "One. Two.");
    // The offsets are the ends of the two sentences: "One." is 4 characters long and "One. Two."
    // is 9.
    for (const auto &[round, offset] : {std::pair<qint64, qint64>{1, 4}, {2, 9}}) {
        ToolCall edit = callAt("editFile", {{"path", "a.txt"}}, offset, Json{{"ok", true}});
        edit.round = round;
        edit.diff = QStringLiteral("@@ -1 +1 @@\n-a\n+b\n");
        // The snapshot holds the file's text from before the edit, matching the "-a" side of the
        // diff.
        edit.snapshot = FileSnapshot{QStringLiteral("/p/a.txt"), QStringLiteral("a\n")};
        reply.toolCalls.push_back(edit);
    }
    std::vector<qint64> restored;
    ModelMessageInputs inputs = inputsFor(reply);
    inputs.onRestoreCheckpoint = [&](qint64 round) { restored.push_back(round); };
    ModelMessage view(inputs);
    // Positions in the column exist only after a layout, and checkpointTop reports one.
    view.heightForWidth(700);
    ASSERT_TRUE(view.checkpointTop(2));
    EXPECT_FALSE(view.checkpointTop(1)) << "the first round needs no line";
    // "One." and the first edit take places 0 and 1. Index 2 therefore puts the line ahead of "
    // Two.", the text that belongs to the second round, and not directly before its edit.
    auto *line = dynamic_cast<CheckpointLine *>(view.column().at(2));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->restoreButton().label, "Restore to here");
    EXPECT_EQ(line->restoreButton().toolTip, "Restore files to this checkpoint");
    line->restoreButton().action();
    EXPECT_EQ(restored, std::vector<qint64>{2});
    inputs.onRestoreCheckpoint = nullptr;
    // Removes the line from the column, so `line` must not be used after this.
    view.update(inputs);
    EXPECT_FALSE(view.checkpointTop(2)) << "no line without the action";
}

// Clicks go through a shown window, so the path from the mouse event to the chip is tested along
// with the link rule. Both functions of the opener are replaced, so the test records addresses
// instead of opening them or showing a dialog.
TEST(ModelMessage, SourceChipsOpenWebAndMailAtOnceAndAskForAnyOtherScheme) {
    ChatMessage reply(ChatRole::model, "See the sources.");
    reply.sources = {WebSource{"https://example.org/a", QString("  Example  "), true},
                     WebSource{"mailto:team@example.org", std::nullopt, true},
                     WebSource{"vscode://open?file=/etc/passwd", std::nullopt, true},
                     WebSource{"https://ignored.example", std::nullopt, false}};
    QStringList opened, asked;
    std::function<void()> agree;
    ModelMessageInputs inputs = inputsFor(reply);
    inputs.linkOpener.open = [&](const QUrl &url) { opened.append(url.toString()); };
    inputs.linkOpener.confirm = [&](const QString &target, std::function<void()> agreed) {
        asked.append(target);
        // Kept instead of called, so that the test can look at the state between the question and
        // the user's consent.
        agree = std::move(agreed);
    };
    auto element = std::make_unique<ModelMessage>(inputs);
    // Taken before the element is moved into the widget, which owns it from then on; the pointer
    // is good as long as `shown` lives.
    ModelMessage *view = element.get();
    PaintedElementView shown(std::move(element));
    shown.resize(700, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    SourcesView *sources = view->sources();
    ASSERT_TRUE(sources);
    // Fatal, as chipRect does not check its index and the test goes on to use chips 0 to 2.
    ASSERT_EQ(sources->sources().size(), 3u) << "only the cited ones";
    int top = 0;
    // Chip rectangles are in the coordinates of the sources view, so the test looks up where that
    // view starts in the column and adds it to each click.
    for (std::size_t i = 0; i < view->column().count(); ++i)
        if (view->column().at(i) == sources)
            top = view->column().topOf(i);
    const auto click = [&](std::size_t chip) {
        const QPoint at = sources->chipRect(chip).center() + QPoint(0, top);
        QTest::mouseClick(&shown, Qt::LeftButton, {}, at);
    };
    EXPECT_EQ(sources->toolTipAt(sources->chipRect(0).center()), "https://example.org/a");
    click(0);
    click(1);
    EXPECT_EQ(opened, (QStringList{"https://example.org/a", "mailto:team@example.org"}));
    click(2);
    // A scheme that is neither web nor mail reaches confirm with its full address, and `opened`
    // still holds the first two links.
    EXPECT_EQ(asked, QStringList{"vscode://open?file=/etc/passwd"});
    EXPECT_EQ(opened.size(), 2) << "nothing opens before the user agrees";
    ASSERT_TRUE(agree);
    // Consent alone opens the link, with no second click.
    agree();
    EXPECT_EQ(opened.last(), "vscode://open?file=/etc/passwd");
}
