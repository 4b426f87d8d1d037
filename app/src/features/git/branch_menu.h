#pragma once
// The pieces every branch menu is made of: the filter field at its top, its section headings, the
// rule that filters branch names, and the remote branches folded into one group per remote. The
// top bar's branch button and the message box's worktree chip both build their menus from them.

#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "shared/widgets/menu_rows.h"

class QAction;
class QMenu;

namespace pelto {

class IconButton;

// The names whose lower-cased form holds the trimmed, lower-cased filter, in list order; every name
// for a blank filter.
QStringList filterBranches(const QStringList &branches, const QString &filter);

// Remote branch names by the text before their first "/" (the whole name without one), groups in
// the order of their first member, members in list order.
using RemoteBranchGroups = std::vector<std::pair<QString, QStringList>>;
RemoteBranchGroups remoteBranchGroups(const QStringList &remoteBranches);

// A dense search field 260 by 32 with a search icon, "Filter branches" as its hint and a clear
// button while it holds text. It takes the focus only when given it.
class BranchFilterField : public QWidget {
    Q_OBJECT
public:
    explicit BranchFilterField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void clear() { edit_->clear(); }

    QSize sizeHint() const override { return {260 + 2 * kSide, 32 + 2 * kTop}; }

signals:
    void changed(const QString &text);
    // Return in the field.
    void submitted();
    // Down in the field: the keys move on to the entries under it.
    void leftDownwards();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kSide = 4;
    static constexpr int kTop = 4;

    QLineEdit *edit_;
    IconButton *clear_;
};

// A heading of a branch menu, in the small label style and the muted colour.
class BranchMenuLabel : public MenuHeading {
    Q_OBJECT
public:
    explicit BranchMenuLabel(QString text, QWidget *parent = nullptr) : MenuHeading(std::move(text), parent) {}
};

// The header of one remote's group: a chevron that points down while the group is open and towards
// the end while it is folded, the remote's name and its number of branches. Pressing it folds or
// opens the group and leaves the menu open; without a toggle it does nothing.
class RemoteBranchGroupHeader : public MenuRow {
    Q_OBJECT
public:
    RemoteBranchGroupHeader(QString remote, int count, bool expanded, std::function<void()> toggle,
                            QWidget *parent = nullptr);

    const QString &remote() const { return remote_; }
    int count() const { return count_; }
    bool expanded() const { return expanded_; }
    bool togglable() const { return bool(toggle_); }

private:
    QString remote_;
    int count_;
    bool expanded_;
    std::function<void()> toggle_;
};

// Adds every remote group to `menu`: its header, then, while the menu is filtering or the remote is
// among `expanded`, one entry per branch made by `entry`. While filtering the headers fold nothing.
// Returns the actions added, in order.
QList<QAction *> remoteBranchMenuItems(QMenu &menu, const QSet<QString> &expanded, bool filtering,
                                       const std::function<QAction *(QMenu &menu, const QString &branch)> &entry,
                                       const std::function<void(const QString &remote)> &toggle,
                                       const QStringList &remoteBranches);

}  // namespace pelto
