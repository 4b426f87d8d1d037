#pragma once
// The one immutable snapshot of every chat the app holds: the chat list, the selection, which chats
// are writing, waiting, compacting or unread, retry marks, queued messages and the settings the next
// new chat starts with. The chat controller replaces it whole on every change, so a screen holding
// an old snapshot never sees a change half made.

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "agent/runtime/background_agent.h"
#include "shared/core/app_error.h"
#include "shared/models/attachment.h"
#include "shared/models/chat_message.h"
#include "shared/models/chat_model.h"
#include "shared/models/conversation.h"
#include "shared/models/text_map.h"

namespace pelto {

using ConversationPtr = std::shared_ptr<const Conversation>;

// Chat ids in the order they were added; adding one already there keeps its place.
class ChatIds {
public:
    ChatIds() = default;
    ChatIds(std::initializer_list<QString> ids);

    bool contains(const QString &id) const;
    ChatIds with(const QString &id) const;
    ChatIds without(const QString &id) const;
    bool empty() const { return ids_.empty(); }
    std::size_t size() const { return ids_.size(); }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }

    bool operator==(const ChatIds &) const = default;

private:
    std::vector<QString> ids_;
};

// A map from chat id to a value that keeps insertion order; replacing a value keeps its place.
template <typename T>
class ChatMap {
public:
    const T *find(const QString &id) const {
        for (const auto &entry : entries_)
            if (entry.first == id)
                return &entry.second;
        return nullptr;
    }
    bool contains(const QString &id) const { return find(id) != nullptr; }
    ChatMap with(const QString &id, T value) const {
        ChatMap copy = *this;
        for (auto &entry : copy.entries_)
            if (entry.first == id) {
                entry.second = std::move(value);
                return copy;
            }
        copy.entries_.emplace_back(id, std::move(value));
        return copy;
    }
    ChatMap without(const QString &id) const {
        ChatMap copy;
        for (const auto &entry : entries_)
            if (entry.first != id)
                copy.entries_.push_back(entry);
        return copy;
    }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const ChatMap &) const = default;

private:
    std::vector<std::pair<QString, T>> entries_;
};

// The message the user queued behind a running reply, sent when the reply ends.
struct QueuedMessage {
    std::vector<Attachment> attachments;
    QString text;

    bool operator==(const QueuedMessage &) const = default;
};

// Merges a newly queued message into the one already waiting: the non-empty texts joined by a
// blank line, the attachments of both in order.
QueuedMessage queueAfter(const std::optional<QueuedMessage> &existing, const QString &text,
                         const std::vector<Attachment> &attachments);

struct ChatState {
    std::vector<ConversationPtr> conversations;  // most recently updated first
    std::optional<QString> selectedId;           // none: the new-chat view
    ChatIds generatingIds;
    ChatIds awaitingApprovalIds;
    ChatMap<QString> backgroundApprovals;  // chat id to the background agent whose approval waits
    ChatMap<std::vector<runtime::BackgroundAgent>> backgroundAgents;  // in start order
    ChatIds compactingIds;
    ChatIds unreadIds;
    ChatMap<qint64> retrying;
    ChatMap<QString> retryReasons;
    ChatMap<QueuedMessage> queuedMessages;
    std::optional<QString> draftWorkingDirectory;
    bool draftAutoRunCommands = false;
    bool draftAcceptEdits = false;
    bool draftPlanMode = false;
    bool draftUseWorktree = false;
    std::optional<QString> draftWorktreeBase;
    std::optional<QString> draftAgent;  // none: the app's own agent
    TextMap draftAgentOptions;
    std::optional<ChatModel> draftModel;
    // The last app-level failure the chat screen shows. Shared so that a new failure is a new value
    // even when its sentence repeats.
    std::shared_ptr<const AppError> error;

    // The selected chat, or null when nothing is selected or no chat has the selected id.
    ConversationPtr selected() const;
    // The selected chat's messages; empty without a selected chat.
    MessageList messages() const;
    // With nothing selected the draft's folder; else the selected chat's folder (none when the
    // selected id matches no chat).
    std::optional<QString> workingDirectory() const;
    bool isRunning(const std::optional<QString> &id) const;
    // Generating, compacting, or its messages not read yet: such a chat takes no new message.
    bool isBusy(const std::optional<QString> &id) const;
    bool isGenerating() const;
    ConversationPtr conversation(const QString &id) const;

    // What the selected chat is doing, and which settings its next message goes with; with nothing
    // selected, the draft's settings (chat_state_queries.cpp).
    bool isAwaitingApproval() const;
    bool isBackgroundAwaitingApproval() const;
    // The background agent whose question waits, while its call shows the waiting step.
    std::optional<runtime::BackgroundAgent> backgroundAwaiting() const;
    std::vector<runtime::BackgroundAgent> selectedBackgroundAgents() const;
    bool isCompacting() const;
    bool isLoadingMessages() const;
    std::optional<qint64> retryAttempt() const;
    std::optional<QString> retryReason() const;
    std::optional<QueuedMessage> queuedMessage() const;
    std::optional<ChatWorktree> worktree() const;
    std::optional<QString> agent() const;
    TextMap agentOptions() const;
    bool usesExternalAgent() const;
    bool acceptEdits() const;
    bool autoRunCommands() const;
    bool planMode() const;

    bool operator==(const ChatState &other) const;
};

}  // namespace pelto
