#include "features/chat/ui/composer/composer_keys.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "features/chat/ui/composer/composer_state.h"
#include "shared/widgets/toast.h"

namespace pelto {

namespace {

bool isEnter(const QKeyEvent &event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

// The four modifiers the rules read; the keypad flag of Enter is not one of them.
Qt::KeyboardModifiers heldOf(const QKeyEvent &event) {
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

QCoro::Task<void> sendOnceTyped(ComposerState *state, QPointer<QPlainTextEdit> field, std::shared_ptr<bool> alive,
                                bool *pending) {
    QFuture<void> typed = state->typedAhead().settled();
    co_await typed;
    if (!*alive)
        co_return;
    *pending = false;
    // A send whose box went away while it waited is dropped.
    if (!field || !field->isVisible())
        co_return;
    QCoro::Task<void> sending = state->send();
    co_await sending;
}

}  // namespace

ComposerKeys::ComposerKeys(ComposerState &state, QPlainTextEdit &field, QObject *parent)
    : QObject(parent), state_(state), field_(&field) {}

ComposerKeys::~ComposerKeys() { *alive_ = false; }

bool ComposerKeys::composing() const {
    if (!field_)
        return false;
    const QTextLayout *layout = field_->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

bool ComposerKeys::handle(const QKeyEvent &event) {
    if (event.type() != QEvent::KeyPress)
        return false;
    state_.typedAhead().keyDown(event);
    if (composing())
        return false;
    const bool handled = handleCommandKey(event);
    if (handled && isEnter(event))
        dismissInputMethod();
    return handled;
}

bool ComposerKeys::handleCommandKey(const QKeyEvent &event) {
    const Qt::KeyboardModifiers held = heldOf(event);
    const bool repeat = event.isAutoRepeat();
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool control = held.testFlag(Qt::ControlModifier);
    const bool alt = held.testFlag(Qt::AltModifier);
    const ComposerInputs &inputs = state_.inputs();

    // Ctrl+Alt+Enter belongs to the desktop and is never taken.
    if (isEnter(event) && control && alt)
        return false;
    // A waiting step: Ctrl+Enter allows it, Escape declines it.
    if (inputs.onApprove && !repeat) {
        if (isEnter(event) && control && !shift) {
            const std::function<void(bool)> approve = inputs.onApprove;
            approve(true);
            return true;
        }
        if (event.key() == Qt::Key_Escape) {
            const std::function<void(bool)> approve = inputs.onApprove;
            approve(false);
            return true;
        }
    }
    // Up in an empty box takes the queued message back for editing; a single blank is text.
    if (event.key() == Qt::Key_Up && !repeat && inputs.queuedMessage && state_.value().text.isEmpty() &&
        state_.attachments().empty()) {
        state_.editQueued();
        return true;
    }
    if (event.key() == Qt::Key_S && control && !shift && !alt)
        return state_.stashKey(repeat);
    // The box takes the undo key for its own edits; with none to undo (a stash just emptied it), the
    // key undoes what the toast on screen offers to.
    if (event.matches(QKeySequence::Undo) && !repeat && field_ && !field_->document()->isUndoAvailable() &&
        undoFromToast())
        return true;
    // Shift+Enter is left to the field, which breaks the line.
    if (isEnter(event) && shift)
        return false;
    if (isEnter(event) && !repeat) {
        sendWhenTyped();
        return true;
    }
    return false;
}

void ComposerKeys::sendWhenTyped() {
    // An earlier Enter already waits for the keys typed before it.
    if (sendPending_)
        return;
    sendPending_ = true;
    QCoro::Task<void> sending = sendOnceTyped(&state_, field_, alive_, &sendPending_);
    Q_UNUSED(sending);
}

void ComposerKeys::dismissInputMethod() {
    if (!field_ || !field_->hasFocus())
        return;
    QPlainTextEdit *field = field_;
    field->clearFocus();
    field->setFocus(Qt::OtherFocusReason);
}

}  // namespace pelto
