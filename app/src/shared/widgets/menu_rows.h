#pragma once
// Rows of a pop-up menu that the menu's own items cannot draw: an icon in a colour of its own, a
// title with a small line under it, a small tag, a trailing count, a check mark or a small button at
// the end, and headings and fields between them. They sit in an ordinary QMenu (through widget
// actions), so the menu keeps its look, its placement and its window behaviour.
//
// A row is highlighted like the menu's items while the pointer is over it or it has the keyboard
// focus; Up and Down move between the rows, Return and Space choose one.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QWidgetAction;

namespace pelto {

struct MenuRowLook {
    char16_t icon = 0;  // 0: none, and no room kept for one
    std::optional<QColor> iconColour;
    bool iconFollowsDirection = false;  // mirrored in a right-to-left menu, as a chevron is
    bool iconFlipped = false;           // turned left to right in every direction: a picture used the other way
    QString title;
    int titleMaxWidth = 260;  // the title is one line, cut with an ellipsis here
    std::optional<QString> subtitle;
    int subtitleMaxWidth = 260;           // the small line wraps within this width
    std::optional<QString> tag;           // a small pill after the title
    std::optional<QString> trailingText;  // muted, in tabular figures: a count or a key
    bool checked = false;                 // a check mark at the end
    char16_t trailingButton = 0;          // a small button at the end; 0: none
    QString trailingButtonTooltip;
    QString tooltip;
    bool choosable = true;  // false: drawn without highlight, skipped by the keys, deaf to clicks
};

class MenuRow : public QWidget {
    Q_OBJECT
public:
    explicit MenuRow(MenuRowLook look, QWidget *parent = nullptr);

    const MenuRowLook &look() const { return look_; }
    void setLook(MenuRowLook look);
    // The rectangle of the trailing button, in the row's coordinates; empty without one.
    QRect trailingButtonRect() const;

    QSize sizeHint() const override;

signals:
    void picked();
    void trailingPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    int iconRoom() const;
    int endRoom() const;
    QRectF subtitleRect(int width) const;

    MenuRowLook look_;
    bool hovered_ = false;
    bool overButton_ = false;
};

// A section heading in the small label style and the muted colour; not a stop for the keys.
class MenuHeading : public QWidget {
    Q_OBJECT
public:
    explicit MenuHeading(QString text, QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};

// A row that runs `onPicked` when chosen (also when its action is triggered); `closes` false keeps
// the menu open, as for a header that folds a group. The trailing button runs `onTrailing` and
// closes the menu. A row that is not `choosable` has its action disabled.
QWidgetAction *addMenuRow(QMenu &menu, MenuRowLook look, std::function<void()> onPicked, bool closes = true,
                          std::function<void()> onTrailing = {});
QWidgetAction *addMenuHeading(QMenu &menu, const QString &text);
// A muted line of text, such as a note that nothing matched.
QWidgetAction *addMenuNote(QMenu &menu, const QString &text);
// A muted line of figures that cannot be chosen, such as a usage summary: in tabular figures, so a
// count that grows keeps the line's shape.
QWidgetAction *addMenuFigures(QMenu &menu, const QString &text);
// Any other view, such as a filter field, as one line of the menu; the menu takes it.
QWidgetAction *addMenuView(QMenu &menu, QWidget *view);

// Opens the menu `gap` below `anchor`, its leading edge on the anchor's.
void popUpBelow(QMenu &menu, const QWidget &anchor, int gap = 4);

}  // namespace pelto
