#pragma once
// One message of a chat: the user's message with what was sent with it, or a model's reply with its
// tool calls, reasoning, sources and how it ended.

#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/agent_report.h"
#include "shared/models/attachment.h"
#include "shared/models/chat_role.h"
#include "shared/models/context_summary.h"
#include "shared/models/reasoning.h"
#include "shared/models/reply_interruption.h"
#include "shared/models/token_usage.h"
#include "shared/models/tool_call.h"
#include "shared/models/web_source.h"

namespace pelto {

// Path to the file's new content hash; none when the file was deleted. Kept in stored order.
using ChangedFiles = std::vector<std::pair<QString, std::optional<QString>>>;

// Lets the conversation store write an attachment as its own object (a reference to a stored copy).
using AttachmentEncoder = std::function<std::optional<Json>(const Attachment &)>;

struct ChatMessage {
    ChatMessage() = default;
    ChatMessage(ChatRole role, QString text) : role(role), text(std::move(text)) {}

    ChatRole role = ChatRole::user;
    QString text;
    std::optional<QString> skillPrompt;
    std::optional<QString> gitContext;
    std::optional<QString> hookContext;
    std::optional<ChangedFiles> changedFiles;
    std::optional<QString> gitHead;
    std::vector<AgentReport> agentReports;
    std::vector<ToolCall> toolCalls;
    std::vector<Reasoning> reasoning;
    std::vector<WebSource> sources;
    std::vector<Attachment> attachments;
    std::vector<std::vector<ChatMessage>> otherBranches;
    qint64 branchIndex = 0;
    std::optional<TokenUsage> usage;
    std::optional<QString> model;
    std::optional<ContextSummary> contextSummary;
    std::optional<qint64> contextTokens;
    std::optional<qint64> contextWindow;
    std::optional<qint64> toolTurnLimit;
    std::optional<double> spendLimit;
    bool stopped = false;
    std::optional<ReplyInterruption> interruption;
    std::optional<double> cost;
    std::optional<QDateTime> sentAt;

    Json toJson(const AttachmentEncoder &encodeAttachment = {}) const;
    // Throws RecordFormatError, naming the key, when the object is not a readable message.
    static ChatMessage fromJson(const Json &json);

    // The text with every finished call written into it as a sentence, for a model that reads the
    // reply as plain text; with `outputLimit`, long results are cut.
    QString textWithCallsDescribed(std::optional<qsizetype> outputLimit = std::nullopt) const;
    // `text` in lower case, made once per message value. Safe to call from several threads that
    // read the same message at once; the reference stays valid until the text changes.
    const QString &lowercaseText() const;

    // Versions of the conversation from this message on (chat_message_branches.cpp).
    ChatMessage withBranches(std::vector<std::vector<ChatMessage>> branches, qint64 index) const;
    ChatMessage withoutBranches() const;
    std::vector<std::vector<ChatMessage>> branches(const std::vector<ChatMessage> &current) const;
    std::vector<ChatMessage> branchWith(const std::vector<ChatMessage> &tail, const ChatMessage &message) const;
    std::vector<ChatMessage> switchBranch(const std::vector<ChatMessage> &tail, qint64 index) const;
    qint64 branchCount() const { return static_cast<qint64>(otherBranches.size()) + 1; }
    // Rounds inside the reply before which changed files can be put back, ascending.
    std::vector<qint64> checkpointRounds() const;

    bool operator==(const ChatMessage &other) const;

private:
    // Cached lower-case text; keyed by the text's shared buffer so a changed text is never served the
    // old one, and left behind by copies so no two values share it. Chats are handed around as shared
    // snapshots, so one value may be read on several threads at once: the cache is checked and filled
    // under its own lock. Once filled it is only written again after the text changed, which readers
    // must not overlap anyway, so the reference handed out needs no lock.
    struct LowercaseCache {
        std::mutex lock;
        QString source;
        QString lower;
        LowercaseCache() = default;
        LowercaseCache(const LowercaseCache &) noexcept {}
        LowercaseCache &operator=(const LowercaseCache &) noexcept { return *this; }
    };
    mutable LowercaseCache lowercase_;
};

}  // namespace pelto
