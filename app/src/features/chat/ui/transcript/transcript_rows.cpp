/*
 * Turns a chat-state slice into transcript rows and, for a single message row, into the actions it
 * offers and the values that decide whether it is built again. A TranscriptRows comes first and
 * works out the message count, error text and last model index once; messageRowInputs and
 * messageRowDependencies then read those for an index. Both dereference the slice's conversation
 * and index its messages unchecked, so they may be called for message rows only. The last
 * restorable index is passed in, and lastIndexWith can carry it over from an older message list.
 */
#include "features/chat/ui/transcript/transcript_rows.h"

#include <algorithm>

#include "features/chat/chat_controller.h"
#include "features/chat/ui/transcript/message_dividers.h"
#include "shared/core/text_lines.h"

namespace pelto {

namespace {

// Recurses through nested changes, so a snapshot at any depth counts. An empty list ends the
// recursion with false.
bool keptFileSnapshot(const ToolCall &call) {
    return call.snapshot || std::any_of(call.subagentChanges.begin(), call.subagentChanges.end(), keptFileSnapshot);
}

bool hasRestorableCall(const ChatMessage &message) {
    return std::any_of(message.toolCalls.begin(), message.toolCalls.end(), keptFileSnapshot);
}

}  // namespace

std::optional<QString> transcriptErrorText(const Conversation &conversation) {
    // The empty check must come first, since back() on an empty list is undefined. A chat without
    // messages can still show its error.
    if (!conversation.messages.empty() && conversation.messages.back().interruption)
        return std::nullopt;
    return conversation.error;
}

// With -1 and 0 the whole list is read, and as -1 lies below 0 a miss returns -1 at once.
qsizetype lastRestorableIndex(const MessageList &messages) { return lastRestorableIndex(messages, -1, 0); }

qsizetype lastRestorableIndex(const MessageList &messages, qsizetype before, qsizetype from) {
    return lastIndexWith(messages, before, from, hasRestorableCall);
}

qsizetype lastIndexWith(const MessageList &messages, qsizetype before, qsizetype from,
                        const std::function<bool(const ChatMessage &)> &holds) {
    // A list cut to 3 messages with `from` at 5 gives 3: the tail is empty, and `before` counts
    // only if it is below 3.
    from = std::clamp<qsizetype>(from, 0, qsizetype(messages.size()));
    for (qsizetype i = qsizetype(messages.size()); i-- > from;)
        if (holds(messages[std::size_t(i)]))
            return i;
    // Relies on the messages below `from` being unchanged: `before` was the highest match, so
    // nothing between it and `from` can hold. A `before` of -1 is also final here, as there was no
    // match to lose.
    if (before < from)
        return before;
    // The one found before lay in the changed tail, so the messages above it are read as well.
    for (qsizetype i = from; i-- > 0;)
        if (holds(messages[std::size_t(i)]))
            return i;
    return -1;
}

qsizetype lastModelIndex(const MessageList &messages) {
    for (qsizetype i = qsizetype(messages.size()); i-- > 0;)
        if (messages[std::size_t(i)].role == ChatRole::model)
            return i;
    return -1;
}

TranscriptRows::TranscriptRows(const TranscriptSlice &slice, qsizetype lastRestorable)
    : slice_(slice), lastRestorable_(lastRestorable) {
    // Without a conversation the members keep their defaults: no messages, no error, and -1 for
    // the last model.
    if (!slice_.conversation)
        return;
    const Conversation &chat = *slice_.conversation;
    // Messages that are not loaded yet give no rows, but the error is still worked out and can
    // stand alone.
    messageCount_ = chat.messagesLoaded ? qsizetype(chat.messages.size()) : 0;
    errorText_ = transcriptErrorText(chat);
    // A reply is rarely more than a few messages from the end, so this walk stays short.
    if (chat.messagesLoaded)
        lastModel_ = lastModelIndex(chat.messages);
}

qsizetype TranscriptRows::count() const {
    return messageCount_ + (slice_.backgroundAwaiting ? 1 : 0) + (errorText_ ? 1 : 0);
}

TranscriptRowKind TranscriptRows::kind(qsizetype row) const {
    if (row < messageCount_)
        return TranscriptRowKind::message;
    if (row == messageCount_ && slice_.backgroundAwaiting)
        return TranscriptRowKind::backgroundApproval;
    // Whatever is neither a message nor the card falls through to here, so `row` must be below
    // count(). With 2 messages and a card, row 2 is the card and row 3 the error; without the
    // card, row 2 is the error.
    return TranscriptRowKind::error;
}

namespace {

std::optional<QString> answeredTextAfter(const MessageList &messages, qsizetype index) {
    const std::size_t next = std::size_t(index) + 1;
    if (messages[std::size_t(index)].role != ChatRole::model || next >= messages.size())
        return std::nullopt;
    // An absent prompt compares unequal to the constant, so an ordinary user message after the
    // reply gives no answers.
    if (messages[next].skillPrompt != QString::fromUtf8(kAnsweredPrompt))
        return std::nullopt;
    return messages[next].text;
}

std::optional<QString> hiddenPromptAfter(const MessageList &messages, qsizetype index) {
    const std::size_t next = std::size_t(index) + 1;
    if (messages[std::size_t(index)].role != ChatRole::model || next >= messages.size())
        return std::nullopt;
    return messages[next].skillPrompt;
}

}  // namespace

MessageRowInputs messageRowInputs(const TranscriptRows &rows, qsizetype index, bool canRemoveExchange) {
    const TranscriptSlice &slice = rows.slice();
    const MessageList &messages = slice.conversation->messages;
    const ChatMessage &message = messages[std::size_t(index)];
    const bool last = index == rows.messageCount() - 1;
    const bool idle = slice.canResend;
    const bool user = message.role == ChatRole::user;
    MessageRowInputs in;
    in.generating = slice.isGenerating && last;
    if (last) {
        in.retryAttempt = slice.retryAttempt;
        in.retryReason = slice.retryReason;
    }
    in.approve = slice.isAwaitingApproval && last;
    in.edit = idle && user;
    // Both tests are needed: when a user message follows the last reply, that reply is still
    // lastModel but no longer the last row.
    in.regenerate = idle && index == rows.lastModel() && last;
    in.continueReply = idle && last;
    in.uiAction = idle && !user;
    in.answerText = answeredTextAfter(messages, index);
    in.switchBranch = idle;
    // With the last restorable index at 1, the user message at 0 gets this action and the one at 2
    // does not.
    in.restoreFromHere = idle && user && rows.restorable(index);
    in.restoreFiles =
        idle && last && index > 0 && messages[std::size_t(index) - 1].role == ChatRole::user && rows.restorable(index);
    in.restoreCheckpoint = idle && !user;
    in.branch = idle && !user;
    in.remove = canRemoveExchange && idle && user;
    in.isLatestReply = index == rows.lastModel();
    return in;
}

MessageRowDependencies messageRowDependencies(const TranscriptRows &rows, qsizetype index, bool canRemoveExchange) {
    const TranscriptSlice &slice = rows.slice();
    const Conversation &chat = *slice.conversation;
    const MessageList &messages = chat.messages;
    MessageRowDependencies deps;
    deps.message = &messages[std::size_t(index)];
    deps.conversationId = chat.id;
    deps.workingFolder = chat.workingDirectory;
    deps.canResend = slice.canResend;
    deps.canRemoveExchange = canRemoveExchange;
    deps.isLastModel = index == rows.lastModel();
    deps.restorable = rows.restorable(index);
    deps.last = index == rows.messageCount() - 1;
    // Other rows keep the defaults, so a change in any of these four values alters the
    // dependencies of the last row alone.
    if (deps.last) {
        deps.isGenerating = slice.isGenerating;
        deps.retryAttempt = slice.retryAttempt;
        deps.retryReason = slice.retryReason;
        deps.isAwaitingApproval = slice.isAwaitingApproval;
    }
    deps.nextPrompt = hiddenPromptAfter(messages, index);
    deps.day = dayStartingAt(messages, std::size_t(index));
    deps.modelSwitch = modelSwitchAt(messages, std::size_t(index));
    return deps;
}

qreal estimatedMessageHeight(const ChatMessage &message) {
    // Held as qreal so the division keeps fractions: 180 characters without line feeds give 2 * 24
    // + 40 = 88, and an empty message gives 40.
    const qreal characters = message.text.size();
    const qreal lineFeeds = qreal(lineFeedCount(message.text));
    return (characters / 90 + lineFeeds) * 24 + 40 + 44 * qreal(message.toolCalls.size()) +
           60 * qreal(message.attachments.size());
}

}  // namespace pelto
