/*
 * Reads task lists out of a chat's tool calls and turns them back into text for the model. A list
 * isn't stored separately: it is found by searching the messages backwards for the newest
 * `updateTodos` call that succeeded and parsing its input again. The overloads for vectors,
 * message lists and single messages share one search, and the unfinished variants filter its
 * result.
 */
#include "agent/tools/todo_list.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <span>

namespace pelto::tools {

namespace {

bool hasError(const std::optional<Json> &output) { return output && output->is_object() && output->contains("error"); }

}  // namespace

QString todoStatusWireText(TodoStatus status) {
    switch (status) {
    case TodoStatus::pending:
        return QStringLiteral("pending");
    case TodoStatus::inProgress:
        return QStringLiteral("in_progress");
    case TodoStatus::completed:
        return QStringLiteral("completed");
    }
    // Reached only by a value outside the enum; the null string matches none of the status texts.
    return {};
}

std::optional<TodoStatus> todoStatusFromWireText(const QString &text) {
    for (const TodoStatus status : {TodoStatus::pending, TodoStatus::inProgress, TodoStatus::completed})
        if (todoStatusWireText(status) == text)
            return status;
    return std::nullopt;
}

size_t qHash(const TodoItem &item, size_t seed) { return ::qHashMulti(seed, item.content, int(item.status)); }

// Stops at the first bad task, so the caller gets a full list or an exception. An empty array is
// valid and gives an empty list. Tasks are numbered from 1 in the messages.
std::vector<TodoItem> parseTodos(const Json &input) {
    const Json *todos = input.is_object() && input.contains("todos") ? &input["todos"] : nullptr;
    if (!todos || !todos->is_array())
        throw PlanInputError(QStringLiteral("`todos` must be a list of tasks."));
    std::vector<TodoItem> items;
    int n = 0;
    for (const Json &item : *todos) {
        ++n;
        const Json *content = item.is_object() && item.contains("content") ? &item["content"] : nullptr;
        if (!content || !content->is_string() || content->get<QString>().trimmed().isEmpty())
            throw PlanInputError(QStringLiteral("Task %1 needs its `content`.").arg(n));
        // The item is known to be an object here, since the check of its content has thrown
        // otherwise.
        const Json *status = item.contains("status") ? &item["status"] : nullptr;
        const std::optional<TodoStatus> read =
            status && status->is_string() ? todoStatusFromWireText(status->get<QString>()) : std::nullopt;
        if (!read)
            throw PlanInputError(
                QStringLiteral("Task %1's `status` must be `pending`, `in_progress` or `completed`.").arg(n));
        items.push_back({content->get<QString>().trimmed(), *read});
    }
    return items;
}

// A call without output yet, or with an error as output, doesn't count. Unreadable input also
// gives nullopt instead of an exception, so the search can go on to older calls.
std::optional<std::vector<TodoItem>> todosOf(const ToolCall &call) {
    if (!call.hasName() || call.name() != QLatin1String(kUpdateTodosName) || !call.output || hasError(call.output))
        return std::nullopt;
    try {
        return parseTodos(call.input());
    } catch (const PlanInputError &) {
        return std::nullopt;
    }
}

namespace {

template <typename Messages>
std::optional<std::vector<TodoItem>> latestTodosIn(const Messages &messages) {
    // Runs from the newest message to the oldest, and through each message's calls from last to
    // first. If the newest update failed, the one before it is returned.
    for (auto message = messages.end(); message != messages.begin();) {
        --message;
        for (auto call = message->toolCalls.rbegin(); call != message->toolCalls.rend(); ++call)
            if (std::optional<std::vector<TodoItem>> items = todosOf(*call))
                return items;
    }
    return std::nullopt;
}

// One open task is enough to return the whole list, completed tasks included. An empty list gives
// nullopt, because std::all_of is true for an empty range.
std::optional<std::vector<TodoItem>> unfinished(std::optional<std::vector<TodoItem>> items) {
    if (!items || std::all_of(items->begin(), items->end(),
                              [](const TodoItem &item) { return item.status == TodoStatus::completed; }))
        return std::nullopt;
    return items;
}

}  // namespace

std::optional<std::vector<TodoItem>> latestTodos(const std::vector<ChatMessage> &messages) {
    return latestTodosIn(messages);
}

std::optional<std::vector<TodoItem>> latestTodos(const MessageList &messages) { return latestTodosIn(messages); }

// Only the latest list is judged: once it is completed, an older one with open tasks is not
// brought back.
std::optional<std::vector<TodoItem>> unfinishedTodos(const std::vector<ChatMessage> &messages) {
    return unfinished(latestTodosIn(messages));
}

std::optional<std::vector<TodoItem>> unfinishedTodos(const MessageList &messages) {
    return unfinished(latestTodosIn(messages));
}

std::optional<std::vector<TodoItem>> latestTodos(const ChatMessage &message) {
    // Views the single message as a range of one, so the shared search works without copying it.
    return latestTodosIn(std::span<const ChatMessage>(&message, 1));
}

std::optional<std::vector<TodoItem>> unfinishedTodos(const ChatMessage &message) {
    return unfinished(latestTodos(message));
}

// Gives one line per task below the heading, such as "- [in_progress] Write tests". An empty list
// leaves just the heading.
QString todosReminderPrompt(const std::vector<TodoItem> &items) {
    QStringList lines{QStringLiteral("Your task list (from `updateTodos`) is:")};
    for (const TodoItem &item : items)
        lines.append(QStringLiteral("- [") + todoStatusWireText(item.status) + QStringLiteral("] ") + item.content);
    return lines.join(u'\n');
}

}  // namespace pelto::tools
