#include "features/chat/ui/composer/composer_keys.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "features/chat/ui/composer/composer_state.h"
#include "features/chat/ui/composer/markdown_lists.h"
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
    const bool meta = held.testFlag(Qt::MetaModifier);
    const int key = event.key();
    const bool enter = isEnter(event);
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    const ComposerInputs &inputs = state_.inputs();
    const int shown = int(state_.suggestions().size());

    // 1. Ctrl+Alt+Enter belongs to the desktop and is never taken.
    if (enter && control && alt)
        return false;
    // 2 to 4. The suggestion list takes the arrows, the picking keys and Escape while it shows.
    if (shown > 0) {
        if (arrow) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            state_.highlight(((state_.highlighted() + step) % shown + shown) % shown);
            return true;
        }
        if ((enter && !shift) || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const std::function<void()> picked =
                state_.suggestions()[std::size_t(std::clamp(state_.highlighted(), 0, shown - 1))].onPicked;
            if (picked)
                picked();
            return true;
        }
        if (key == Qt::Key_Escape) {
            state_.dismissSuggestions();
            return true;
        }
    }
    // 5 and 6. A waiting step: Ctrl+Enter allows it, Escape declines it.
    if (inputs.onApprove && !repeat) {
        if (enter && control && !shift) {
            const std::function<void(bool)> approve = inputs.onApprove;
            approve(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            const std::function<void(bool)> approve = inputs.onApprove;
            approve(false);
            return true;
        }
    }
    // 7. Ctrl+R searches what was sent; with nothing sent yet the key goes on.
    if (key == Qt::Key_R && control && !shift && !alt && !meta && !repeat && !state_.history().isEmpty()) {
        QCoro::Task<void> searching = state_.searchHistory();
        return true;
    }
    // 8. Ctrl+S stashes what the box holds, or brings a stashed prompt back; a held key once.
    if (key == Qt::Key_S && control && !shift && !alt && !meta && state_.stashKey(repeat))
        return true;
    // The box takes the undo key for its own edits; with none to undo (a stash just emptied it), the
    // key undoes what the toast on screen offers to.
    if (event.matches(QKeySequence::Undo) && !repeat && field_ && !field_->document()->isUndoAvailable() &&
        undoFromToast())
        return true;
    // 9. Up in an empty box takes the queued message back for editing; a single blank is text.
    if (key == Qt::Key_Up && !repeat && inputs.queuedMessage && state_.value().text.isEmpty() &&
        state_.attachments().empty()) {
        state_.editQueued();
        return true;
    }
    // 10. The arrows walk the history while they bring its entries; otherwise they move the caret.
    if (arrow && held == Qt::NoModifier && state_.stepHistory(key == Qt::Key_Up ? -1 : 1))
        return true;
    // 11. Shift+Enter goes on with a Markdown list or quote, else the field breaks the line.
    if (enter && shift && !alt && !control && !meta) {
        if (const std::optional<ComposerValue> next = continueMarkdownList(state_.value())) {
            state_.typeValue(*next);
            return true;
        }
        return false;
    }
    // 12. Enter sends once the keys typed before it have arrived.
    if (enter && !shift && !repeat) {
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
