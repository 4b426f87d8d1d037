#pragma once
// The glyphs of the planning cards: the three marks that carry the state of a task and of an
// option alike (done, active, open) and the cards' own icons.

#include <QColor>
#include <QRectF>

#include "agent/tools/todo_list.h"
#include "shared/theme/app_icons.h"

class QPainter;

namespace pelto {

namespace PlanIcons {
inline constexpr char16_t doneMark = AppIcons::taskDone;
inline constexpr char16_t activeMark = AppIcons::taskActive;
inline constexpr char16_t openMark = AppIcons::taskOpen;
inline constexpr char16_t plan = 0xE0E3;
inline constexpr char16_t taskList = 0xE0E4;
inline constexpr char16_t question = 0xE0E5;
}  // namespace PlanIcons

// How a task of each state is drawn: its mark and the mark's colour, and its text's colour, weight
// and strike.
struct TaskLook {
    char16_t mark = PlanIcons::openMark;
    QColor markColor;
    QColor textColor;
    int weight = 400;
    bool struck = false;
};
TaskLook taskLook(tools::TodoStatus status);

// The tasks of a list that are completed.
int doneCount(const std::vector<tools::TodoItem> &todos);
// The task being worked on: the first in progress, else the first pending one; none when all are done.
const tools::TodoItem *currentTask(const std::vector<tools::TodoItem> &todos);

}  // namespace pelto
