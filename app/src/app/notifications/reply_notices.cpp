/*
 * Compares two chat snapshots to find which notices are due, and gives a notice its text and
 * number. The functions keep no state of their own, so the caller has to hold the earlier
 * snapshot. Approvals are listed before ended replies.
 */
#include "app/notifications/reply_notices.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace pelto {

namespace {

constexpr int kPreviewGraphemes = 140;

}  // namespace

std::vector<ReplyNotice> replyNotices(const ChatState &before, const ChatState &after) {
    std::vector<ReplyNotice> notices;
    for (const QString &id : after.awaitingApprovalIds)
        if (!before.awaitingApprovalIds.contains(id))
            notices.push_back({id, ReplyNoticeKind::awaitingApproval});
    for (const QString &id : before.generatingIds) {
        if (after.generatingIds.contains(id) || after.queuedMessages.contains(id))
            continue;
        const ConversationPtr chat = after.conversation(id);
        // A chat that is gone from the new state gives null here and counts as finished;
        // ReplyNotifications skips such a notice.
        notices.push_back({id, chat && chat->error ? ReplyNoticeKind::failed : ReplyNoticeKind::finished});
    }
    return notices;
}

std::optional<QString> replyPreview(const Conversation &chat) {
    if (chat.messages.empty() || chat.messages.back().role != ChatRole::model)
        return std::nullopt;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString text = QString(chat.messages.back().text).replace(spaces, QStringLiteral(" ")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        // The cut is noted at 139 graphemes but used only when a 141st turns up, so a text of
        // exactly 140 stays whole.
        if (count == kPreviewGraphemes - 1)
            cut = graphemes.position();
        if (count > kPreviewGraphemes)
            return text.left(cut) + QStringLiteral("…");
    }
    return text;
}

int chatNotificationId(const QString &chatId) {
    // FNV-1a over the UTF-8 bytes: the same on every run, unlike Qt's seeded hash.
    quint32 hash = 2166136261u;
    for (const char byte : chatId.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the int from being negative.
    return int(hash & 0x7fffffffu);
}

}  // namespace pelto
