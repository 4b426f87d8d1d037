/*
 * Sends clipboard pastes through the composer's paste action and turns drags of local files into
 * signals. A paste arrives in insertFromMimeData, which starts the action; pasteOwn sets a flag
 * that lets the same path reach the base class instead. For drags, draggingFiles_ links the enter,
 * move, leave and drop handlers.
 */
#include "features/chat/ui/composer/composer_input.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "features/chat/ui/composer/composer_attachments.h"

namespace pelto {

namespace {

// Holds the shared pointer by value, so the action outlives its own coroutine even if the field
// gets another action meanwhile.
QCoro::Task<void> pasteThrough(std::shared_ptr<ComposerPasteAction> action) {
    QCoro::Task<void> pasting = action->invoke();
    co_await pasting;
}

}  // namespace

ComposerTextField::ComposerTextField(QWidget *parent) : QPlainTextEdit(parent) {}

QStringList ComposerTextField::filesIn(const QMimeData *data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // Web addresses are skipped, so a mixed drag yields just its local files.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

void ComposerTextField::pasteOwn() {
    // paste() reaches insertFromMimeData before it returns; without the flag the paste would start
    // the action again.
    pastingOwn_ = true;
    paste();
    pastingOwn_ = false;
}

bool ComposerTextField::canInsertFromMimeData(const QMimeData *source) const {
    // Files and pictures can be pasted too: the action attaches them.
    if (pasteAction_ && source && (source->hasUrls() || source->hasImage()))
        return true;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void ComposerTextField::insertFromMimeData(const QMimeData *source) {
    // Only a paste from the clipboard goes through the action; a drop of text and the middle
    // button's selection are inserted as they are.
    if (!pastingOwn_ && pasteAction_ && source && source == QGuiApplication::clipboard()->mimeData()) {
        // The task starts at once and runs on after this object is gone; nothing here waits for
        // it.
        QCoro::Task<void> pasting = pasteThrough(pasteAction_);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void ComposerTextField::dragEnterEvent(QDragEnterEvent *event) {
    if (!filesIn(event->mimeData()).isEmpty()) {
        draggingFiles_ = true;
        event->acceptProposedAction();
        emit filesDragged(true);
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void ComposerTextField::dragMoveEvent(QDragMoveEvent *event) {
    if (draggingFiles_) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void ComposerTextField::dragLeaveEvent(QDragLeaveEvent *event) {
    // A leave event carries no data, so the flag tells whether files were being dragged.
    if (std::exchange(draggingFiles_, false)) {
        emit filesDragged(false);
        return;
    }
    QPlainTextEdit::dragLeaveEvent(event);
}

void ComposerTextField::dropEvent(QDropEvent *event) {
    const QStringList files = filesIn(event->mimeData());
    if (!files.isEmpty()) {
        // A drop ends the drag without a leave event, so the state is cleared and reported here,
        // before the files are handed on.
        draggingFiles_ = false;
        event->acceptProposedAction();
        emit filesDragged(false);
        emit filesDropped(files);
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

}  // namespace pelto
