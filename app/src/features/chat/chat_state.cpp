/*
 * Answers questions about a snapshot of the chats and builds changed copies of the id list it
 * holds. Existing values stay as they are: with and without return new lists, and queueAfter
 * returns a new message. What is asked about the selected chat's contents goes through selected()
 * to conversation(), a walk over the list, so a selected id that matches no chat gives an empty
 * answer rather than the draft's.
 */
#include "features/chat/chat_state.h"

#include <algorithm>

namespace pelto {

ChatIds::ChatIds(std::initializer_list<QString> ids) {
    // A repeated id keeps its first place: a, b, a becomes a, b. Equality compares the order too,
    // so b, a is a different value.
    for (const QString &id : ids)
        if (!contains(id))
            ids_.push_back(id);
}

bool ChatIds::contains(const QString &id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

ChatIds ChatIds::with(const QString &id) const {
    if (contains(id))
        return *this;
    ChatIds copy = *this;
    copy.ids_.push_back(id);
    return copy;
}

ChatIds ChatIds::without(const QString &id) const {
    ChatIds copy = *this;
    // An id that is not there leaves an equal copy.
    std::erase(copy.ids_, id);
    return copy;
}

QueuedMessage queueAfter(const std::optional<QueuedMessage> &existing, const QString &text,
                         const std::vector<Attachment> &attachments) {
    if (!existing)
        return {attachments, text};
    QStringList texts;
    // Empty texts are skipped so that the join adds no stray blank line: "" and "b" give just "b".
    for (const QString &part : {existing->text, text})
        if (!part.isEmpty())
            texts.append(part);
    QueuedMessage merged{existing->attachments, texts.join(QStringLiteral("\n\n"))};
    merged.attachments.insert(merged.attachments.end(), attachments.begin(), attachments.end());
    return merged;
}

ConversationPtr ChatState::conversation(const QString &id) const {
    for (const ConversationPtr &chat : conversations)
        if (chat->id == id)
            return chat;
    return nullptr;
}

ConversationPtr ChatState::selected() const { return selectedId ? conversation(*selectedId) : nullptr; }

MessageList ChatState::messages() const {
    const ConversationPtr chat = selected();
    return chat ? chat->messages : MessageList();
}

std::optional<QString> ChatState::workingDirectory() const {
    if (!selectedId)
        return draftWorkingDirectory;
    const ConversationPtr chat = selected();
    return chat ? chat->workingDirectory : std::nullopt;
}

bool ChatState::isRunning(const std::optional<QString> &id) const {
    // Waiting for approval counts as running here but not in isBusy, which counts unloaded
    // messages instead.
    return id && (generatingIds.contains(*id) || compactingIds.contains(*id) || awaitingApprovalIds.contains(*id));
}

bool ChatState::isBusy(const std::optional<QString> &id) const {
    if (!id)
        return false;
    if (generatingIds.contains(*id) || compactingIds.contains(*id))
        return true;
    const ConversationPtr chat = conversation(*id);
    // An id that matches no chat is not busy on this account.
    return chat && !chat->messagesLoaded;
}

bool ChatState::isGenerating() const { return selectedId && generatingIds.contains(*selectedId); }

// The fields are listed by hand, so a new one must be added here too; otherwise two snapshots that
// differ only in it compare equal. The error also compares by pointer, so a repeated failure
// counts as a change.
bool ChatState::operator==(const ChatState &o) const {
    // Chats compare by identity: the controller makes a new one for every change, so an equal
    // pointer is an unchanged chat and a deep comparison would cost a walk over every message.
    return conversations == o.conversations && selectedId == o.selectedId && generatingIds == o.generatingIds &&
           awaitingApprovalIds == o.awaitingApprovalIds && backgroundApprovals == o.backgroundApprovals &&
           compactingIds == o.compactingIds && unreadIds == o.unreadIds && retrying == o.retrying &&
           backgroundAgents == o.backgroundAgents && retryReasons == o.retryReasons &&
           queuedMessages == o.queuedMessages && draftWorkingDirectory == o.draftWorkingDirectory &&
           draftAutoRunCommands == o.draftAutoRunCommands && draftAcceptEdits == o.draftAcceptEdits &&
           draftPlanMode == o.draftPlanMode && draftUseWorktree == o.draftUseWorktree &&
           draftWorktreeBase == o.draftWorktreeBase && draftAgent == o.draftAgent &&
           draftAgentOptions == o.draftAgentOptions && draftModel == o.draftModel && error == o.error;
}

}  // namespace pelto
