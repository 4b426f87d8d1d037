#pragma once
// Menu rows the app draws itself: a glyph, the label, and at the row's end a check mark or a short
// figure (a token count, a key). A plain menu action can show neither a mark at the end nor figures
// in tabular digits, so these rows are widget actions that behave as menu items: they light up
// under the pointer and under the arrow keys, and a click, Enter or Space chooses them.

#include <QString>
#include <QWidget>
#include <functional>

class QMenu;
class QWidgetAction;

namespace pelto {

struct MenuEntry {
    char16_t glyph = 0;  // none: the text starts where a glyph would
    int glyphSize = 18;
    bool glyphFlipped = false;  // the picture turned left to right
    QString text;
    // Drawn at the end in tabular figures, muted.
    QString trailingText;
    // A check mark at the end, after any trailing text.
    bool checked = false;
    bool enabled = true;
};

// Adds the row; `onChosen` runs after the menu closed.
QWidgetAction *addMenuEntry(QMenu &menu, MenuEntry entry, std::function<void()> onChosen);
// A line of muted text in tabular figures that cannot be chosen, such as a usage summary.
QWidgetAction *addMenuNote(QMenu &menu, const QString &text);

// The row behind an entry, for checks.
class MenuEntryRow : public QWidget {
    Q_OBJECT
public:
    MenuEntryRow(QMenu &menu, QWidgetAction &action, MenuEntry entry);

    const MenuEntry &entry() const { return entry_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose();
    int textStart() const;

    QMenu &menu_;
    QWidgetAction &action_;
    MenuEntry entry_;
};

}  // namespace pelto
