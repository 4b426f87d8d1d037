#pragma once
// The session panel's "Tasks" card: the agent's latest to-do list with a meter of what is done.
// A long list (more than six items, some but not all done) hides its done items behind a row that
// shows them again, so the work left stays in view.

#include <functional>
#include <vector>

#include "agent/tools/todo_list.h"
#include "features/chat/ui/session/session_section_content.h"

namespace pelto {

struct TodosInputs {
    std::vector<tools::TodoItem> items;
    bool showDone = false;

    bool operator==(const TodosInputs &) const = default;
};

// More than six items, and some but not all of them done.
bool isLongTodoList(const std::vector<tools::TodoItem> &items);

SessionSectionContent buildTodos(const TodosInputs &inputs, std::function<void()> flipShowDone);

}  // namespace pelto
