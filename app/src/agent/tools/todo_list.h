#pragma once
// The agent's task list as the user sees it while it works. The list lives only in the chat: each
// `updateTodos` call carries the whole list in its input, so the current list is the input of the
// last such call that succeeded, and nothing else has to be stored or kept in step.

#include <QString>
#include <optional>
#include <vector>

#include "agent/tools/plan_input_error.h"
#include "shared/core/json.h"
#include "shared/models/chat_message.h"
#include "shared/models/message_list.h"
#include "shared/models/tool_call.h"

namespace pelto::tools {

inline constexpr char kUpdateTodosName[] = "updateTodos";

enum class TodoStatus { pending, inProgress, completed };

// "pending", "in_progress", "completed": what the model writes.
QString todoStatusWireText(TodoStatus status);
std::optional<TodoStatus> todoStatusFromWireText(const QString &text);

struct TodoItem {
    QString content;  // trimmed, never empty
    TodoStatus status = TodoStatus::pending;

    bool operator==(const TodoItem &) const = default;
};

size_t qHash(const TodoItem &item, size_t seed = 0);

// The `todos` of an `updateTodos` input. Throws PlanInputError naming the first task that is wrong.
std::vector<TodoItem> parseTodos(const Json &input);

// The list a finished, successful `updateTodos` call set; none for any other call.
std::optional<std::vector<TodoItem>> todosOf(const ToolCall &call);
// The list the last successful `updateTodos` of the messages set.
std::optional<std::vector<TodoItem>> latestTodos(const std::vector<ChatMessage> &messages);
// The same read in place, without copying a chat's messages.
std::optional<std::vector<TodoItem>> latestTodos(const MessageList &messages);
// The latest list while some task of it is not completed.
std::optional<std::vector<TodoItem>> unfinishedTodos(const std::vector<ChatMessage> &messages);
// The same read in place, without copying a chat's messages.
std::optional<std::vector<TodoItem>> unfinishedTodos(const MessageList &messages);
// The same of one message's calls, for a reader that keeps which message set the latest list.
std::optional<std::vector<TodoItem>> latestTodos(const ChatMessage &message);
std::optional<std::vector<TodoItem>> unfinishedTodos(const ChatMessage &message);
// The system prompt's reminder of a list the model may no longer see in its context.
QString todosReminderPrompt(const std::vector<TodoItem> &items);

}  // namespace pelto::tools
