#pragma once
// One row of the conversation sidebar: a chat, or a fixed row ("New chat", a page, "Settings").
// Chat rows are painted by the chat list, never a widget each; fixed rows are few and are widgets
// that paint the same way. The row shows its title, a search hit, the chat's marks and, on demand,
// the chat's More button, whose menu it shares with the context menu.

#include <QFont>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/chat_activity.h"
#include "features/chat/chat_search.h"
#include "features/chat/ui/sidebar/listed_chat_state.h"

class QMenu;
class QPainter;

namespace pelto {

struct SidebarItem {
    QString title;
    std::optional<SearchSnippet> snippet;
    bool selected = false;
    bool emphasized = false;
    std::optional<char16_t> icon;
    bool newChatMark = false;  // the "New chat" row's round badge in place of an icon
    int indent = 12;
    ChatActivity activity = ChatActivity::none;
    std::optional<SidebarTodoProgress> todos;
    bool usingComputer = false;
    bool checked = false;
    bool chatRow = false;  // has the chat menus (and so the More button)
    QString shortcut;

    static constexpr int kHeight = 36;
    static constexpr int kSnippetHeight = 52;
    static constexpr int kMoreButton = 28;

    // With its 1 px above and below.
    int outerHeight() const { return (snippet ? kSnippetHeight : kHeight) + 2; }
};

// How a row is shown at the moment.
struct SidebarItemLook {
    bool hovered = false;
    bool menuOpen = false;  // its More or context menu is open
    qreal turn = 0;         // phase of the turning mark
    // 0 … 1: how far the hover tint has faded in or out; none shows it whole while hovered.
    std::optional<qreal> hoverMix;
};

// Where a row's parts sit inside `row` (the row's outer rectangle, with its 1 px margins).
struct SidebarItemGeometry {
    QRect shape;
    QRect moreButton;  // empty when the More button is not shown
    QRect mark;        // the activity mark's 36 px, empty when none is drawn
    QRect todos;
    QRect computer;
    QRect titleColumn;
};

SidebarItemGeometry sidebarItemGeometry(const SidebarItem &item, const SidebarItemLook &look, const QRect &row);
void paintSidebarItem(QPainter &painter, const SidebarItem &item, const SidebarItemLook &look, const QRect &row);
// The tooltip over `point` of a row: a mark's, the More button's, the computer badge's, the to-dos'.
QString sidebarItemToolTip(const SidebarItem &item, const SidebarItemLook &look, const QRect &row, QPoint point);
// Whether the trailing slot shows the More button (it takes the place of a mark, not of the turning one).
bool sidebarItemShowsMore(const SidebarItem &item, const SidebarItemLook &look);

// The snippet with the text before its match cut, a word at a time from the front behind "…", until
// the rest, the match and "…" fit `maxWidth`; unchanged when it fits, or without a finite width.
SearchSnippet fitSnippet(const SearchSnippet &snippet, const QFont &font, qreal maxWidth);

// The actions a chat's menus offer. A missing move callback shows its entry disabled while the
// other is given; with neither, there are no move entries.
struct ChatMenuActions {
    bool pinned = false;
    bool archived = false;
    std::function<void()> onTogglePin;
    std::function<void()> onMoveUp;
    std::function<void()> onMoveDown;
    std::function<void()> onRename;
    std::function<void()> onRemoveWorktree;
    std::function<void()> onToggleArchived;
    std::function<void()> onDelete;
};

// Fills the chat menu: pin, move up and down, rename, remove worktree, archive, a divider, delete.
void conversationMenuItems(QMenu &menu, const ChatMenuActions &actions);
// A menu entry drawn in the error colour with a trash icon, for actions that destroy something.
void destructiveMenuItem(QMenu &menu, const QString &text, std::function<void()> onPressed);

// A fixed row above or below the chat list.
class SidebarFixedRow : public QWidget {
    Q_OBJECT

public:
    explicit SidebarFixedRow(SidebarItem item, QWidget *parent = nullptr);

    void setItem(SidebarItem item);
    const SidebarItem &item() const { return item_; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SidebarItem item_;
    bool hovered_ = false;
};

}  // namespace pelto
