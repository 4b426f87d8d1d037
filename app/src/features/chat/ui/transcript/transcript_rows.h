#pragma once
// What the transcript's rows are, worked out from the chat-state slice: one row per message, then
// the background agent's approval card when one waits, then the error row. Also which of a message
// row's actions apply, and the dependencies that decide whether a built row must be built again.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/chat/ui/transcript/transcript_slice.h"

namespace pelto {

enum class TranscriptRowKind { message, backgroundApproval, error };

// The conversation's error, unless the last reply was interrupted: its own notice shows it then.
std::optional<QString> transcriptErrorText(const Conversation &conversation);

// The highest index of a message with a tool call that kept a file snapshot (directly or through a
// subagent's changes), or -1. A message at or before it has files that can be restored.
qsizetype lastRestorableIndex(const MessageList &messages);
// The same after messages from `from` on changed, reusing `before` (found for the old messages)
// where it lies before `from`: only the changed tail is read.
qsizetype lastRestorableIndex(const MessageList &messages, qsizetype before, qsizetype from);
// The highest index of a message that `holds`, or -1, after messages from `from` on changed, reusing
// `before` as lastRestorableIndex does.
qsizetype lastIndexWith(const MessageList &messages, qsizetype before, qsizetype from,
                        const std::function<bool(const ChatMessage &)> &holds);

qsizetype lastModelIndex(const MessageList &messages);

// The rows of one build of the transcript.
class TranscriptRows {
public:
    TranscriptRows() = default;
    TranscriptRows(const TranscriptSlice &slice, qsizetype lastRestorable);

    const TranscriptSlice &slice() const { return slice_; }
    qsizetype messageCount() const { return messageCount_; }
    qsizetype count() const;
    TranscriptRowKind kind(qsizetype row) const;
    const std::optional<QString> &errorText() const { return errorText_; }
    qsizetype lastModel() const { return lastModel_; }
    bool restorable(qsizetype index) const { return index <= lastRestorable_; }

private:
    TranscriptSlice slice_;
    qsizetype messageCount_ = 0;
    std::optional<QString> errorText_;
    qsizetype lastModel_ = -1;
    qsizetype lastRestorable_ = -1;
};

// Which of a message view's actions are given, and its other inputs beside the message itself.
struct MessageRowInputs {
    bool generating = false;
    std::optional<qint64> retryAttempt;
    std::optional<QString> retryReason;
    bool approve = false;
    bool edit = false;
    bool regenerate = false;
    bool continueReply = false;  // also resume, plan approval and answers: all for the idle last row
    bool uiAction = false;
    std::optional<QString> answerText;
    bool switchBranch = false;
    bool restoreFromHere = false;
    bool restoreFiles = false;  // the previous (user) message's files, from the last reply
    bool restoreCheckpoint = false;
    bool branch = false;
    bool remove = false;
    bool isLatestReply = false;

    bool operator==(const MessageRowInputs &) const = default;
};

MessageRowInputs messageRowInputs(const TranscriptRows &rows, qsizetype index, bool canRemoveExchange);

// What a message row is built from; the row is built again only when this differs. The message
// compares as an object, so an unchanged message in a new snapshot costs nothing.
struct MessageRowDependencies {
    const ChatMessage *message = nullptr;
    QString conversationId;
    std::optional<QString> workingFolder;
    bool canResend = false;
    bool canRemoveExchange = false;
    bool isLastModel = false;
    bool restorable = false;
    bool last = false;
    // Only for the last row.
    bool isGenerating = false;
    std::optional<qint64> retryAttempt;
    std::optional<QString> retryReason;
    bool isAwaitingApproval = false;
    // The next message's hidden prompt when this is a model message followed by another.
    std::optional<QString> nextPrompt;
    // The dividers above the row depend on the messages around it.
    std::optional<QDateTime> day;
    std::optional<QString> modelSwitch;

    bool operator==(const MessageRowDependencies &) const = default;
};

MessageRowDependencies messageRowDependencies(const TranscriptRows &rows, qsizetype index, bool canRemoveExchange);

// A row's height before it is laid out: 24 px lines of 90 characters (the 720 px column at 8 px a
// character) plus one per line feed, 40 px for the row itself, 44 per tool card, 60 per attachment.
qreal estimatedMessageHeight(const ChatMessage &message);

}  // namespace pelto
