/*
 * Reduces the chat state to what the sidebar's rows show, so that two moments can be compared
 * cheaply. The constructor keeps the selection and the id sets and works out each row's activity,
 * to-do progress and computer badge once. Equality tries those sets and the row count first, then
 * the rows by position. Message text is not compared, so a streamed piece that changes no derived
 * mark leaves two snapshots equal.
 */
#include "features/chat/ui/sidebar/listed_chat_state.h"

#include "agent/tools/todo_list.h"

namespace pelto {

namespace {

bool running(ChatActivity activity) {
    return activity == ChatActivity::generating || activity == ChatActivity::awaitingApproval;
}

// QDateTime's == compares the instant alone; the time spec is checked too, so the same moment in
// UTC and in local time counts as different.
bool sameTime(const QDateTime &a, const QDateTime &b) { return a == b && a.timeSpec() == b.timeSpec(); }

// A field newly shown in a row has to be added here, or a change to it will not rebuild the list.
bool sameListedFields(const Conversation &a, const Conversation &b) {
    auto worktreePath = [](const Conversation &c) { return c.worktree ? c.worktree->path : QString(); };
    auto worktreeRepository = [](const Conversation &c) { return c.worktree ? c.worktree->repository : QString(); };
    return a.id == b.id && a.title == b.title && sameTime(a.updatedAt, b.updatedAt) && a.pinned == b.pinned &&
           a.pinOrder == b.pinOrder && a.archived == b.archived && a.workingDirectory == b.workingDirectory &&
           a.worktree.has_value() == b.worktree.has_value() && worktreePath(a) == worktreePath(b) &&
           worktreeRepository(a) == worktreeRepository(b);
}

}  // namespace

std::optional<SidebarTodoProgress> sidebarTodosOf(ChatActivity activity, const Conversation &chat) {
    if (!running(activity))
        return std::nullopt;
    const std::optional<std::vector<tools::TodoItem>> items = tools::unfinishedTodos(chat.messages);
    if (!items)
        return std::nullopt;
    // Three items of which one is completed give {1, 3}.
    SidebarTodoProgress progress{0, int(items->size())};
    for (const tools::TodoItem &item : *items)
        if (item.status == tools::TodoStatus::completed)
            ++progress.done;
    return progress;
}

bool sidebarUsingComputer(ChatActivity, const Conversation &) { return false; }

ListedChatState::ListedChatState(const ChatState &state)
    : selectedId_(state.selectedId), generating_(state.generatingIds), awaitingApproval_(state.awaitingApprovalIds),
      unread_(state.unreadIds) {
    rows_.reserve(state.conversations.size());
    for (const ConversationPtr &chat : state.conversations) {
        const ChatActivity activity = rowActivityOf(state, *chat);
        rows_.push_back({chat, activity, sidebarTodosOf(activity, *chat), sidebarUsingComputer(activity, *chat)});
    }
}

bool ListedChatState::operator==(const ListedChatState &other) const {
    if (selectedId_ != other.selectedId_ || generating_ != other.generating_ ||
        awaitingApproval_ != other.awaitingApproval_ || unread_ != other.unread_ || rows_.size() != other.rows_.size())
        return false;
    // Rows are matched by index, so a mere reordering of the conversations also counts as a
    // change.
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row &a = rows_[i];
        const Row &b = other.rows_[i];
        if (a.activity != b.activity || a.todos != b.todos || a.usingComputer != b.usingComputer)
            return false;
        // The same pointer skips the field comparison, which relies on a conversation being
        // replaced, not edited in place.
        if (a.chat != b.chat && !sameListedFields(*a.chat, *b.chat))
            return false;
    }
    return true;
}

}  // namespace pelto
