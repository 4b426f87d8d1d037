#pragma once
// The chat's unfinished task list, pinned above the message box while the agent works through it.
// Collapsed it is one line: how many tasks are done and the task being worked on. A click on that
// line opens the whole list under it (the panel grows upward, since the message box holds it from
// below), in an area that scrolls once it is taller than 200 px. It keeps whether it is open for as
// long as it stays on screen.

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "agent/tools/todo_list.h"

class QScrollArea;

namespace pelto {

class ElementColumn;
class PaintedElementView;

class PinnedTodosHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit PinnedTodosHeader(QWidget *parent = nullptr);

    void setTodos(const std::vector<tools::TodoItem> &todos, bool expanded);
    // The muted current task of the collapsed line, as drawn (empty while open).
    const QString &currentTask() const { return current_; }
    const QString &count() const { return count_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString count_;
    QString current_;
    bool expanded_ = false;
    bool hovered_ = false;
};

class PinnedTodos : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxListHeight = 200;

    // `todos` has at least one task that is not completed.
    explicit PinnedTodos(std::vector<tools::TodoItem> todos, QWidget *parent = nullptr);

    const std::vector<tools::TodoItem> &todos() const { return todos_; }
    void setTodos(std::vector<tools::TodoItem> todos);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);

    PinnedTodosHeader *header() const { return header_; }
    // The scrolling area of the open list; hidden while collapsed.
    QScrollArea *list() const { return scroll_; }
    PaintedElementView *rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRows();
    void fitList();

    std::vector<tools::TodoItem> todos_;
    bool expanded_ = false;
    PinnedTodosHeader *header_;
    QScrollArea *scroll_;
    PaintedElementView *rows_ = nullptr;
};

}  // namespace pelto
