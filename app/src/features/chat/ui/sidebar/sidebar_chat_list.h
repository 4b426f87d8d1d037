#pragma once
// The sidebar's chat list: every row painted, none a widget, so a list of thousands of chats costs
// only the rows on screen. Row heights are fixed per kind and kept as running offsets, so finding
// the rows under the clip or the pointer is a binary search. Turning marks tick on their own timer
// and repaint only their 36 px; a drag of a chat stays inside the list, with a card under the pointer.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/ui/sidebar/sidebar_headers.h"
#include "features/chat/ui/sidebar/sidebar_item.h"
#include "features/chat/ui/sidebar/sidebar_list.h"

class QVariantAnimation;
class QMenu;

namespace pelto {

// Where a dragged chat would land: the archived header, the pinned section's header (or the pin
// zone), or a chat's row with the half it is over.
struct SidebarDropPlace {
    bool archive = false;
    bool pinSection = false;
    ConversationPtr target;
    bool before = true;
};

class SidebarChatList : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit SidebarChatList(QWidget *parent = nullptr);

    // A new list to show, with the state its rows read their marks from.
    void setContent(SidebarList list, std::shared_ptr<const ChatState> state, const SidebarViewState *view,
                    bool drawer);
    const SidebarList &content() const { return list_; }
    // The row's rectangle in viewport coordinates; empty for an index out of range.
    QRect rowRect(int index) const;
    // The first row of a chat, or -1.
    int rowOfChat(const QString &chatId) const;
    int rowCount() const { return int(list_.rows.size()); }
    // The item a chat row paints (for tests and the accessibility name).
    SidebarItem itemFor(const SidebarRow &row) const;
    // The header a project section's or the archived chats' row paints.
    SidebarProjectHeader projectHeaderFor(const SidebarRow &row) const;
    // How many rows were painted since the list was made, so tests can see what a repaint cost.
    int paintedRows() const { return paintedRows_; }
    bool isTurning() const { return ticker_.isActive(); }
    bool isDragging() const { return drag_.active; }
    // Fills the chat menu of a chat row; the sidebar supplies the actions.
    std::function<void(QMenu &, const ConversationPtr &)> fillChatMenu;
    // The model menu of a project section's folder and the tooltip of its button; without them the
    // project headers offer no model button.
    std::function<void(QMenu &, const QString &folder)> fillProjectModelMenu;
    std::function<QString(const QString &folder)> projectModelTooltip;
    // Keys the list does not use itself; true when taken.
    std::function<bool(QKeyEvent &)> onKey;
    // Whether a dragged chat may land there; nothing is a target without it.
    std::function<bool(const QString &chatId, const SidebarDropPlace &place)> canDrop;
    // The modifiers held at the last click on a chat.
    Qt::KeyboardModifiers clickModifiers() const { return clickModifiers_; }
    static constexpr int kLongPressMs = 500;

signals:
    void chatClicked(const QString &chatId);
    void sectionToggled(int section);
    void showMoreToggled(int section);
    void archivedToggled();
    void deleteSection(int section);
    void deleteArchived();
    void newChatInSection(int section);
    void draggingChanged(bool dragging);
    // A chat held down without moving: it toggles in the selection.
    void chatLongPressed(const QString &chatId);
    void chatDropped(const QString &chatId, const pelto::SidebarDropPlace &place);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct DropTarget {
        int row = -1;
        bool before = true;
        bool reorder = false;  // an insertion line above or below the row, else the row lights up
        SidebarDropPlace place;
    };
    struct Drag {
        bool pressed = false;
        bool active = false;
        int row = -1;
        QString chatId;
        QString title;
        QPoint pressPoint;  // viewport coordinates
        QPoint grabOffset;  // pointer relative to the row's top-left
        QPoint pointer;
        DropTarget target;
    };

    int rowHeight(const SidebarRow &row) const;
    int rowAt(int y) const;  // content coordinates
    int contentY(int viewportY) const { return viewportY + verticalScrollBar()->value(); }
    void relayout();
    void setHovered(int row, QPoint point);
    void openChatMenu(int row, QPoint globalPos);
    void openProjectModelMenu(int row, QPoint globalPos);
    void tick();
    void updateTicker();
    DropTarget dropTargetAt(QPoint viewportPoint) const;
    QRect cardRect() const;
    void finishDrag(bool drop);

    SidebarList list_;
    std::shared_ptr<const ChatState> state_;
    const SidebarViewState *view_ = nullptr;
    bool drawer_ = false;
    std::vector<int> offsets_;  // top of each row in content coordinates, and the total at the end
    int hovered_ = -1;
    // The hover tint fades into the row under the pointer and out of the one it left.
    int fadingOut_ = -1;
    qreal hoverFade_ = 1;
    QVariantAnimation *hoverAnimation_ = nullptr;
    QPoint hoverPoint_;
    int menuRow_ = -1;
    // The section whose model menu is open, by its key: a new list may come while the menu shows,
    // and the section's row may then be another, or past the end.
    std::optional<SidebarSectionKey> modelMenuSection_;
    QTimer ticker_;
    qint64 tickStart_ = 0;
    int paintedRows_ = 0;
    Drag drag_;
    Qt::KeyboardModifiers clickModifiers_;
    QTimer longPress_;
    QString longPressChat_;
    bool longPressed_ = false;
};

}  // namespace pelto
