#pragma once
// One chat: its title, its messages and the settings that belong to that chat alone.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/chat_message.h"
#include "shared/models/chat_model.h"
#include "shared/models/chat_worktree.h"
#include "shared/models/message_list.h"
#include "shared/models/reply_interruption.h"
#include "shared/models/text_map.h"
#include "shared/models/unreadable_message.h"

namespace pelto {

struct Conversation {
    QString id;  // microseconds since the epoch when the chat was made, as decimal text
    QString title;
    QDateTime updatedAt;
    MessageList messages;
    std::optional<QString> workingDirectory;
    std::optional<ChatWorktree> worktree;
    bool pinned = false;
    std::optional<qint64> pinOrder;
    bool archived = false;
    std::optional<QDateTime> unarchivedAt;
    bool autoRunCommands = false;
    bool acceptEdits = false;
    bool planMode = false;
    std::optional<QString> scheduledTaskId;
    bool coordinator = false;
    std::optional<ChatModel> model;
    std::optional<QString> agent;
    std::optional<QString> agentSessionId;
    TextMap agentOptions;
    std::optional<double> agentSessionCost;
    bool messagesLoaded = true;
    std::optional<QString> error;
    std::optional<ReplyInterruption> interruption;
    std::vector<UnreadableMessage> unreadableMessages;

    // A new, empty chat made now.
    static Conversation create(const QString &title);

    Json toJson() const;
    // The JSON form without `messages`: what a chat list shows and an index keeps of the chat.
    Json metadataJson() const;
    // Throws RecordFormatError naming the key when the conversation itself is unreadable. A
    // message that can't be read doesn't fail it: it goes to `unreadableMessages` instead.
    static Conversation fromJson(const Json &json);

    // When the chat was made: the moment its id names, else `updatedAt`.
    QDateTime createdAt() const;
    std::optional<ReplyInterruption> lastReplyInterruption() const;

private:
    Json toJsonWith(Json *messagesJson) const;
};

}  // namespace pelto
