#pragma once
// Putting selected transcript text into the composer as a quote. The home page places one scope
// above the transcript and sets its action (the composer's quote); every selectable text below looks
// the scope up when its menu opens, so replacing the action never rebuilds anything, and a text
// with no scope above it offers only the standard items.

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace pelto {

class ReplyQuoteScope : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(const QString &selectedText)>;

    // Lives as long as `owner`, the widget whose descendants it serves.
    ReplyQuoteScope(QWidget *owner, Action action);

    void setAction(Action action) { action_ = std::move(action); }
    const Action &action() const { return action_; }

    // The nearest scope on `context` or above it; none when there is none.
    static ReplyQuoteScope *maybeOf(const QWidget *context);

private:
    Action action_;
};

// The item "Add to composer" in `menu`, or none when no scope is above `context` or the text is blank.
QAction *addQuoteItem(QMenu &menu, const QWidget *context, const QString &text);

// The menu of a selection area: copy and select all, then the quote item.
QMenu *quotingSelectionMenu(QWidget *context, const QString &selectedText, std::function<void()> copy,
                            std::function<void()> selectAll);

// The standard menu of a text field (a line edit, text edit or label) followed by the quote item for
// the field's selected text.
QMenu *quotingTextMenu(QWidget *field);

}  // namespace pelto
