#pragma once
// What of the chat state the sidebar's list shows while it is not searching. Replies stream into
// the state many times a second; the list is rebuilt only when two of these differ, that is, when a
// chat's listed fields change, or a mark or count its row derives from the chat's messages (its
// activity, its to-do progress, the computer badge).

#include <memory>
#include <vector>

#include "features/chat/chat_activity.h"
#include "features/chat/chat_state.h"

namespace pelto {

// The to-do progress a running chat's row shows; none of an idle chat or one without a list.
struct SidebarTodoProgress {
    int done = 0;
    int total = 0;

    bool operator==(const SidebarTodoProgress &) const = default;
};

// A running chat's unfinished to-do list as counted on its row.
std::optional<SidebarTodoProgress> sidebarTodosOf(ChatActivity activity, const Conversation &chat);
// The running reply is operating the computer. No tool drives the computer yet, so no chat does.
bool sidebarUsingComputer(ChatActivity activity, const Conversation &chat);

class ListedChatState {
public:
    explicit ListedChatState(const ChatState &state);

    bool operator==(const ListedChatState &other) const;

private:
    struct Row {
        ConversationPtr chat;
        ChatActivity activity = ChatActivity::none;
        std::optional<SidebarTodoProgress> todos;
        bool usingComputer = false;
    };

    std::optional<QString> selectedId_;
    ChatIds generating_;
    ChatIds awaitingApproval_;
    ChatIds unread_;
    std::vector<Row> rows_;
};

}  // namespace pelto
