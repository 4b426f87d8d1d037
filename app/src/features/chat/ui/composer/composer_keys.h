#pragma once
// What the special keys mean in the message box. Every key event of the box's text field passes
// here before the field sees it, through twelve rules tried in order: while the suggestion list
// shows, the arrows move its highlight, Enter and Tab pick and Escape hides it; Ctrl+Enter and
// Escape answer a waiting step; Ctrl+R searches what was sent and Ctrl+S goes to the prompt stash;
// Up in an empty box takes the queued message back, and the arrows walk the history; Shift+Enter
// goes on with a Markdown list; Enter sends once the keys typed ahead of it have arrived. Keys it
// does not take go on to the field and then to the app's shortcuts (Escape stops a reply there);
// an input method that is composing gets every key, and Ctrl+Alt+Enter is never taken.

#include <QObject>
#include <QPointer>
#include <memory>

class QKeyEvent;
class QPlainTextEdit;

namespace pelto {

class ComposerState;

class ComposerKeys : public QObject {
    Q_OBJECT
public:
    ComposerKeys(ComposerState &state, QPlainTextEdit &field, QObject *parent = nullptr);
    ~ComposerKeys() override;

    // True when the key was taken: the field must not see it.
    bool handle(const QKeyEvent &event);
    bool sendPending() const { return sendPending_; }

private:
    bool handleCommandKey(const QKeyEvent &event);
    void sendWhenTyped();
    // Closing and reopening the field's input connection starts the input method afresh, so a
    // half-composed word does not outlive the message it was typed in.
    void dismissInputMethod();
    bool composing() const;

    ComposerState &state_;
    QPointer<QPlainTextEdit> field_;
    bool sendPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
