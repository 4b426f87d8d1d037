#pragma once
// What heads and steers the chat list: the header of a day section, the collapsible header of a
// project section (also the archived section's), the "Show more" row, the pin drop zone, and the two
// controls over the list that pick the grouping and the order. Headers and rows are painted by the
// chat list; their buttons keep their place while hidden, so headers never shift on hover.

#include <QRect>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/chat_activity.h"
#include "features/chat/sidebar_order.h"

class QPainter;

namespace pelto {

class IconButton;

// The header of a day section and of the pinned section: the title and a delete button.
struct SidebarGroupHeader {
    QString title;
    bool showActions = false;  // the delete button always shows (the drawer)

    static constexpr int kHeight = 40;  // 30 and 10 above
    QRect deleteButton(const QRect &row) const;
    void paint(QPainter &painter, const QRect &row, bool hovered, std::optional<QRect> pressedButton) const;
};

// The header of a project section, the pinned section in project grouping and the archived section.
struct SidebarProjectHeader {
    QString title;
    QString tooltip;
    char16_t icon = 0;
    bool collapsed = false;
    ChatActivity activity = ChatActivity::none;
    bool showActions = false;
    bool toggles = false;  // can collapse (none while searching)
    bool newChat = false;  // offers a new chat in the folder
    bool modelButton = false;
    bool modelMenuOpen = false;  // the model button shows selected while its menu is open

    static constexpr int kHeight = 41;  // 34, 6 above and 1 below
    bool actionsShown(bool hovered) const { return showActions || hovered; }
    QRect deleteButton(const QRect &row) const;
    QRect modelButtonRect(const QRect &row) const;
    QRect newChatButton(const QRect &row) const;
    QRect markRect(const QRect &row) const;
    void paint(QPainter &painter, const QRect &row, bool hovered) const;
};

// The row that ends a cut project section.
struct SidebarShowMoreButton {
    bool expanded = false;

    static constexpr int kHeight = 34;  // 32, 1 above and below
    void paint(QPainter &painter, const QRect &row, bool hovered) const;
};

// The bar that pins whatever is dropped on it, shown while dragging with nothing pinned.
struct SidebarPinDropZone {
    QString label;

    static constexpr int kHeight = 40;  // 36 and 4 below
    void paint(QPainter &painter, const QRect &row, bool dragOver) const;
};

// Two buttons in one rounded box: group by date, group by project.
class SidebarGroupingToggle : public QWidget {
    Q_OBJECT

public:
    explicit SidebarGroupingToggle(QWidget *parent = nullptr);

    void setGrouping(SidebarGrouping grouping);
    SidebarGrouping grouping() const { return grouping_; }

signals:
    // Also for the grouping that is already current.
    void changed(SidebarGrouping grouping);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarGrouping grouping_ = SidebarGrouping::project;
    IconButton *date_;
    IconButton *project_;
};

// The sort button and its menu of the three orders, the current one checked.
class SidebarSortMenu : public QWidget {
    Q_OBJECT

public:
    explicit SidebarSortMenu(QWidget *parent = nullptr);

    void setSort(SidebarSort sort);
    SidebarSort sort() const { return sort_; }
    // The menu entry's text of an order.
    static QString label(SidebarSort sort);
    // Opens the menu 4 px below the button, or closes it when open.
    void toggleMenu();
    class QMenu *menu() const {
        return menu_;
    }

signals:
    void changed(SidebarSort sort);

private:
    void refresh();
    void fillMenu();

    SidebarSort sort_ = SidebarSort::updated;
    IconButton *button_;
    class QMenu *menu_;
};

}  // namespace pelto
