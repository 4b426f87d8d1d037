#pragma once
// The agent's task list as a card of its reply (`TodoListView`: a heading with how many tasks are
// done, then one row per task), and the task row it shares with the list pinned above the message
// box: the mark of the task's state beside its text, which wraps onto as many lines as it needs.

#include <memory>
#include <vector>

#include "agent/tools/todo_list.h"
#include "features/chat/ui/plan/panel_frame.h"

namespace pelto {

class TodoRow : public PaintedElement {
public:
    TodoRow(tools::TodoItem item, int padX);

    const tools::TodoItem &item() const { return item_; }
    const TextBlockElement &text() const { return *text_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { text_->unloadHeavyPart(); }

private:
    tools::TodoItem item_;
    std::unique_ptr<TextBlockElement> text_;
    int padX_;
    int width_ = -1;
    int height_ = 0;
};

// The rows of a task list, top to bottom, each inset by `padX` at both sides.
std::unique_ptr<ElementColumn> todoRows(const std::vector<tools::TodoItem> &todos, int padX);

class TodoListView : public PanelFrame {
public:
    // `todos` is never empty.
    explicit TodoListView(std::vector<tools::TodoItem> todos);

    const std::vector<tools::TodoItem> &todos() const { return todos_; }
    void setTodos(std::vector<tools::TodoItem> todos);
    const PanelHeading &heading() const { return *heading_; }

private:
    void build();

    std::vector<tools::TodoItem> todos_;
    PanelHeading *heading_ = nullptr;
};

}  // namespace pelto
