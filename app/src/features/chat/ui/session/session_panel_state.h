#pragma once
// What the session panel reads of the chat state, and what it works out for its cards from that and
// the other state it watches. Both compare by value, so the panel can tell when nothing it shows
// has changed. Included by the panel's own files only.

#include <optional>
#include <vector>

#include "features/chat/chat_state.h"
#include "features/chat/ui/session/background_tasks_section.h"
#include "features/chat/ui/session/changes_section.h"
#include "features/chat/ui/session/context_section.h"
#include "features/chat/ui/session/environment_section.h"
#include "features/chat/ui/session/session_panel.h"
#include "features/chat/ui/session/todos_section.h"
#include "shared/models/usage_sum.h"

namespace pelto {

// The cards in display order (background agents before background tasks); connectors and servers
// stay out until their sources exist.
const std::vector<SessionSection> &sessionDisplayOrder();

struct SessionPanel::Selection {
    std::optional<QString> chatId;
    std::optional<QString> agent;
    TextMap agentOptions;
    std::optional<QString> folder;
    bool compacting = false;
    bool generating = false;
    bool busy = false;
    std::optional<ChatModel> model;
    std::optional<ChatWorktree> worktree;
    MessageList messages;
    std::vector<runtime::BackgroundAgent> agents;

    static Selection of(const ChatState &state);
    // Everything but the messages, which are compared as the very objects they are.
    bool sameBesideMessages(const Selection &other) const;
    bool sameMessages(const Selection &other) const;
};

struct SessionPanel::Cards {
    std::optional<TodosInputs> todos;
    EnvironmentInputs environment;
    std::optional<ChangesInputs> changes;
    std::optional<ContextInputs> context;
    std::optional<UsageSum> usage;
    std::optional<std::vector<runtime::BackgroundAgent>> agents;
    std::optional<BackgroundTasksInputs> tasks;

    // The cards on show, in display order.
    std::vector<SessionSection> shown() const;
};

}  // namespace pelto
