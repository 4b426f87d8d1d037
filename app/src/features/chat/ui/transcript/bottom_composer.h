#pragma once
// The stack under a chat: the computer-use banner while the agent uses the computer, the pinned
// to-do list while it has unfinished items, then the composer. At most 720 px wide and centred, with
// 16 px at the sides and 12 px below. The new-chat view and the agent page place it with the
// composer alone.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "agent/tools/todo_list.h"

class QVBoxLayout;

namespace pelto {

class BottomComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;

    explicit BottomComposer(QWidget *composer, QWidget *parent = nullptr);

    // Each shows above the composer while given; null removes it. The stack owns what it shows.
    void setComputerUseBanner(QWidget *banner);
    void setPinnedTodos(QWidget *todos);
    // The chat's unfinished task list, pinned above the composer; none takes it away. The pinned list
    // stays the same widget while it shows, so it keeps whether it is open.
    void setTodos(const std::optional<std::vector<tools::TodoItem>> &todos);
    QWidget *pinnedTodos() const { return todos_; }
    QWidget *composer() const { return composer_; }

private:
    void replace(QPointer<QWidget> &slot, QWidget *widget, int index);

    QVBoxLayout *stack_;
    QPointer<QWidget> banner_;
    QPointer<QWidget> todos_;
    QPointer<QWidget> composer_;
    QMargins room_;
};

}  // namespace pelto
