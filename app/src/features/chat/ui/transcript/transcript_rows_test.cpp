/*
 * Checks the transcript's row model on small hand-built chats, and the height and retention
 * bookkeeping on bare numbers. The helpers build messages, tool calls and a slice; each chat test
 * wraps a slice in TranscriptRows and asks for row kinds, actions or heights. Where restoring
 * matters, the last restorable index is computed from the same messages and passed in, otherwise
 * -1 stands for none. The tests share no state, so they can run in any order.
 */
#include "features/chat/ui/transcript/transcript_rows.h"

#include <gtest/gtest.h>

#include "features/chat/chat_controller.h"
#include "features/chat/ui/transcript/row_heights.h"
#include "features/chat/ui/transcript/row_retention.h"

using namespace pelto;

namespace {

ChatMessage message(ChatRole role, QString text = QStringLiteral("text")) { return ChatMessage(role, std::move(text)); }

ToolCall editCall(bool snapshot) {
    ToolCall call;
    call.request = Json::parse(R"({"toolRequest": {"ref": "1", "name": "writeFile", "input": {}}})");
    // An empty snapshot is enough, because only its presence is looked at.
    if (snapshot)
        call.snapshot = FileSnapshot{};
    return call;
}

// messagesLoaded keeps its default, and the row counts expected below hold only if that default is
// true. `idle` becomes canResend, which gates the edit, regenerate, branch and restore actions.
TranscriptSlice sliceOf(MessageList messages, std::optional<QString> error = std::nullopt, bool idle = true) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.messages = std::move(messages);
    chat.error = std::move(error);
    TranscriptSlice slice;
    slice.conversation = std::make_shared<const Conversation>(std::move(chat));
    slice.canResend = idle;
    return slice;
}

}  // namespace

TEST(TranscriptRows, MessagesThenApprovalCardThenErrorRow) {
    TranscriptSlice slice = sliceOf({message(ChatRole::user), message(ChatRole::model)}, QStringLiteral("Overloaded"));
    runtime::BackgroundAgent agent;
    agent.agentId = QStringLiteral("agent-1");
    slice.backgroundAwaiting = agent;
    const TranscriptRows rows(slice, -1);
    // Two messages, one card and one error make four rows.
    ASSERT_EQ(rows.count(), 4);
    EXPECT_EQ(rows.kind(0), TranscriptRowKind::message);
    EXPECT_EQ(rows.kind(1), TranscriptRowKind::message);
    EXPECT_EQ(rows.kind(2), TranscriptRowKind::backgroundApproval);
    EXPECT_EQ(rows.kind(3), TranscriptRowKind::error);

    // Without a card the error moves up to index 1, the place right after the messages that a card
    // would otherwise take.
    const TranscriptRows errorOnly(sliceOf({message(ChatRole::user)}, QStringLiteral("Overloaded")), -1);
    EXPECT_EQ(errorOnly.count(), 2);
    EXPECT_EQ(errorOnly.kind(1), TranscriptRowKind::error);
    EXPECT_EQ(TranscriptRows(sliceOf({}, QStringLiteral("No key")), -1).count(), 1) << "an error without messages";
}

TEST(TranscriptRows, AnInterruptedReplyShowsItsErrorItself) {
    ChatMessage interrupted = message(ChatRole::model);
    // The conversation still carries its error; the mere presence of an interruption on the last
    // message suppresses the extra row.
    interrupted.interruption = ReplyInterruption{};
    const TranscriptRows rows(sliceOf({message(ChatRole::user), interrupted}, QStringLiteral("Network lost")), -1);
    EXPECT_EQ(rows.count(), 2);
    EXPECT_FALSE(rows.errorText());
}

TEST(TranscriptRows, RestorableUpToTheLastMessageWithASnapshot) {
    ChatMessage direct = message(ChatRole::model);
    direct.toolCalls = {editCall(false), editCall(true)};
    ChatMessage throughSubagent = message(ChatRole::model);
    ToolCall task = editCall(false);
    // The outer call has no snapshot of its own, so the message counts only through the nested
    // one.
    task.subagentChanges = {editCall(true)};
    throughSubagent.toolCalls = {task};
    ChatMessage plain = message(ChatRole::model);
    plain.toolCalls = {editCall(false)};

    EXPECT_EQ(lastRestorableIndex({message(ChatRole::user), plain}), -1);
    EXPECT_EQ(lastRestorableIndex({message(ChatRole::user), direct, message(ChatRole::user), plain}), 1);
    // The search runs from the end: 3 has no snapshot, 2 has one through its subagent, and 0 is
    // not reached.
    EXPECT_EQ(lastRestorableIndex({direct, message(ChatRole::user), throughSubagent, plain}), 2);

    // Worked out again from a changed tail, it agrees with reading the whole chat.
    const MessageList grown{direct, message(ChatRole::user), plain, message(ChatRole::user), throughSubagent};
    // The tail holds indexes 3 and 4, and the match at 4 wins over the older one at 0.
    EXPECT_EQ(lastRestorableIndex(grown, 0, 3), 4);
    const MessageList cut{direct, message(ChatRole::user), throughSubagent, message(ChatRole::user)};
    // Only index 3 is read, without a match, and 2 lies below 3, so the old result stands.
    EXPECT_EQ(lastRestorableIndex(cut, 2, 3), 2) << "found before the change";
    // The old result 2 is inside the changed tail and no longer holds, so the search goes on
    // through 1 down to 0.
    EXPECT_EQ(lastRestorableIndex(MessageList{direct, message(ChatRole::user), plain}, 2, 2), 0)
        << "the old one was replaced";
}

TEST(TranscriptRows, ActionsOfTheLastReplyAndOfUserMessages) {
    ChatMessage edited = message(ChatRole::model);
    edited.toolCalls = {editCall(true)};
    const MessageList messages{message(ChatRole::user), edited, message(ChatRole::user), message(ChatRole::model)};
    // The last restorable index is 1 here, so messages 0 and 1 are restorable while 2 and 3 are
    // not.
    const TranscriptRows idle(sliceOf(messages), lastRestorableIndex(messages));
    const MessageRowInputs first = messageRowInputs(idle, 0, false);
    EXPECT_TRUE(first.edit);
    EXPECT_TRUE(first.restoreFromHere);
    EXPECT_FALSE(first.remove);
    // Removal needs the caller's permission on top of an idle chat and a user message.
    EXPECT_TRUE(messageRowInputs(idle, 0, true).remove);
    EXPECT_FALSE(messageRowInputs(idle, 2, false).restoreFromHere) << "no snapshot from here on";
    const MessageRowInputs last = messageRowInputs(idle, 3, false);
    EXPECT_TRUE(last.regenerate);
    EXPECT_TRUE(last.continueReply);
    EXPECT_TRUE(last.isLatestReply);
    // This row is last and follows a user message, so the restorable test alone (3 <= 1) turns the
    // action off.
    EXPECT_FALSE(last.restoreFiles) << "nothing to restore after message 1";
    EXPECT_FALSE(messageRowInputs(idle, 1, false).regenerate) << "only the last reply regenerates";

    // The same messages with canResend off, so any action that differs from above does so because
    // the chat is busy.
    const TranscriptRows running(sliceOf(messages, std::nullopt, false), lastRestorableIndex(messages));
    const MessageRowInputs busy = messageRowInputs(running, 3, false);
    EXPECT_FALSE(busy.regenerate || busy.switchBranch || busy.branch || busy.edit);
}

TEST(TranscriptRows, TheAnswersFollowTheQuestionsTheyAnswer) {
    ChatMessage answers = message(ChatRole::user, QStringLiteral("Blue, then green."));
    answers.skillPrompt = QString::fromUtf8(kAnsweredPrompt);
    const MessageList messages{message(ChatRole::user), message(ChatRole::model), answers, message(ChatRole::model)};
    const TranscriptRows rows(sliceOf(messages), -1);
    EXPECT_EQ(messageRowInputs(rows, 1, false).answerText, "Blue, then green.");
    // Message 3 is a model message with nothing after it, which exercises the bounds check on the
    // next index.
    EXPECT_FALSE(messageRowInputs(rows, 3, false).answerText);
}

TEST(TranscriptRows, EstimatedHeights) {
    ChatMessage withParts = message(ChatRole::model, QStringLiteral("a\nb"));
    withParts.toolCalls = {editCall(false)};
    withParts.attachments.push_back(Attachment(QStringLiteral("a.txt"), QStringLiteral("text/plain"), QString()));
    // The line feed counts twice, as one of the 3 characters and as a line of its own: 24.8 + 40 +
    // 44 + 60 = 168.8.
    EXPECT_DOUBLE_EQ(estimatedMessageHeight(withParts), (3.0 / 90 + 1) * 24 + 40 + 44 + 60);
    EXPECT_DOUBLE_EQ(estimatedMessageHeight(message(ChatRole::user, QString(180, u'x'))), 2 * 24 + 40);
}

// Mixes several kinds of edit and then compares every offset with a plain running sum. The heights
// are whole numbers or a half, so the sums are exact and rowAt can be asked at the very edge of a
// row.
TEST(RowHeights, OffsetsAndRowsAgreeWithASum) {
    RowHeights heights;
    heights.resize(5, 10);
    for (int i = 0; i < 40; ++i)
        heights.append(i % 7 + 1);
    heights.set(3, 100);
    heights.set(30, 0.5);
    heights.truncate(33);
    heights.append(12);
    qreal sum = 0;
    for (qsizetype row = 0; row < heights.count(); ++row) {
        EXPECT_DOUBLE_EQ(heights.offsetOf(row), sum) << row;
        // A row without height covers no point, so asking which row lies at its offset could not
        // answer with it.
        if (heights.height(row) > 0) {
            // The top edge belongs to the row that starts there, not to the one that ends there.
            EXPECT_EQ(heights.rowAt(sum), row);
            EXPECT_EQ(heights.rowAt(sum + heights.height(row) / 2), row);
        }
        sum += heights.height(row);
    }
    EXPECT_DOUBLE_EQ(heights.total(), sum);
    // Positions outside the content go to the nearest row, while an empty list has none and
    // answers -1.
    EXPECT_EQ(heights.rowAt(-5), 0);
    EXPECT_EQ(heights.rowAt(sum + 100), heights.count() - 1);
    EXPECT_EQ(RowHeights().rowAt(0), -1);
}

TEST(RowRetention, TheOldestCreatedRowIsReleasedNotTheLeastRecentlyShown) {
    RowRetention retention;
    for (qsizetype row = 0; row < 40; ++row)
        EXPECT_FALSE(retention.created(row));
    // Showing row 0 again (a repaint, an update in place) is no new creation.
    EXPECT_TRUE(retention.kept(0));
    // The 41st creation releases row 0, the first created, even though it was asked about just
    // before.
    EXPECT_EQ(retention.created(40), 0);
    EXPECT_FALSE(retention.kept(0));
    EXPECT_EQ(retention.size(), 40u);
    // Disposing of one leaves 39 rows, so the next creation fills the gap and releases nothing.
    retention.disposed(5);
    EXPECT_FALSE(retention.created(41)) << "a disposed row left room";
    retention.removed(40, 2);
    EXPECT_FALSE(retention.kept(40));
    // Row 39 sits just before the removed ones and must stay kept.
    EXPECT_TRUE(retention.kept(39));
}
