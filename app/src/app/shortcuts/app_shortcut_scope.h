#pragma once
// The wrapper around every screen that answers the app's shortcuts wherever the focus is. Pages and
// panels add a key handler while they are shown; a key press that no focused control took rises to
// here and is offered to the handlers, newest first. A press of Ctrl+Z that none of them takes
// undoes the toast on screen. Buttons and scroll areas take the arrow keys also with Alt or Ctrl held,
// which would keep such chords from ever rising here: a chord pressed on a control that is not for
// typing is offered to the handlers first. When the focus is lost (the focused field was closed and nothing
// took its place) the scope takes it back after the frame, so shortcuts keep working.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QKeyEvent;

namespace pelto {

class AppShortcutScope : public QWidget {
    Q_OBJECT
public:
    // True when the handler took the event.
    using Handler = std::function<bool(QKeyEvent &event)>;

    explicit AppShortcutScope(QWidget *child, QWidget *parent = nullptr);
    ~AppShortcutScope() override;

    // The nearest scope at or above `context`, or null.
    static AppShortcutScope *maybeOf(const QWidget *context);

    // Appends a handler, so it is asked before every earlier one; the id removes it.
    int add(Handler handler);
    void remove(int id);
    int handlerCount() const { return int(handlers_.size()); }

    // Offers the event to the handlers and then to the toast's undo; true when one took it.
    bool dispatch(QKeyEvent &event);

    // The node that holds the focus when nothing else does.
    QWidget *focusNode() const { return node_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void focusChanged();
    void reclaimFocus();
    bool focusLost() const;

    struct Entry {
        int id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
    QWidget *node_;
    bool reclaimPending_ = false;
};

}  // namespace pelto
