#pragma once
// Which desktop notices a change of the chat state calls for: a chat that began to wait for the
// user's approval, and a reply that ended (failed when its chat carries an error). A reply that
// ended while a message of its chat waits in the queue calls for none: the next reply starts at once.

#include <QString>
#include <optional>
#include <vector>

#include "features/chat/chat_state.h"

namespace pelto {

enum class ReplyNoticeKind { finished, failed, awaitingApproval };

struct ReplyNotice {
    QString chatId;
    ReplyNoticeKind kind;

    bool operator==(const ReplyNotice &) const = default;
};

std::vector<ReplyNotice> replyNotices(const ChatState &before, const ChatState &after);

// The last message as a notice shows it: white space runs as one blank, at most 140 graphemes
// (139 and "…" when longer); none unless the last message is the model's and has text.
std::optional<QString> replyPreview(const Conversation &chat);

// The notification id of a chat: a stable hash of its id in 31 bits.
int chatNotificationId(const QString &chatId);

}  // namespace pelto
