/*
 * Maps the state of a task to the way it is drawn and draws the two summaries of a list from it:
 * how many tasks are done and which one is current. Nothing is stored between calls. Colours come
 * from the theme in force at the call, so a look has to be asked for again after a theme change.
 */
#include "features/chat/ui/plan/plan_marks.h"

#include <algorithm>

#include "shared/theme/app_theme.h"

namespace pelto {

using tools::TodoStatus;

TaskLook taskLook(TodoStatus status) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    TaskLook look;
    look.textColor = scheme.onSurface;
    switch (status) {
    case TodoStatus::pending:
        look.mark = PlanIcons::openMark;
        look.markColor = scheme.onSurfaceVariant;
        break;
    case TodoStatus::inProgress:
        look.mark = PlanIcons::activeMark;
        // Every theme of the app has its tertiary accent; a scheme without one falls back.
        look.markColor = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
        look.weight = 600;
        break;
    case TodoStatus::completed:
        look.mark = PlanIcons::doneMark;
        look.markColor = scheme.primary;
        look.textColor = scheme.onSurfaceVariant;
        look.struck = true;
        break;
    }
    return look;
}

int doneCount(const std::vector<tools::TodoItem> &todos) {
    return int(std::count_if(todos.begin(), todos.end(),
                             [](const tools::TodoItem &item) { return item.status == TodoStatus::completed; }));
}

const tools::TodoItem *currentTask(const std::vector<tools::TodoItem> &todos) {
    for (const TodoStatus wanted : {TodoStatus::inProgress, TodoStatus::pending}) {
        const auto found = std::find_if(todos.begin(), todos.end(),
                                        [wanted](const tools::TodoItem &item) { return item.status == wanted; });
        if (found != todos.end())
            return &*found;
    }
    return nullptr;
}

}  // namespace pelto
