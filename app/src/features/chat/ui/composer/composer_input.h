#pragma once
// The message box's text field. Its paste from the clipboard goes through the composer's paste
// action (files and images first, long text as a file), and files dragged onto it go to the
// composer rather than into the text as their addresses.

#include <QPlainTextEdit>
#include <functional>
#include <memory>

class QMimeData;

namespace pelto {

class ComposerPasteAction;

class ComposerTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ComposerTextField(QWidget *parent = nullptr);

    void setPasteAction(std::shared_ptr<ComposerPasteAction> action) { pasteAction_ = std::move(action); }
    // The field's own paste, which the action falls back to.
    void pasteOwn();

    // Local files among what is dragged or dropped; empty for text.
    static QStringList filesIn(const QMimeData *data);

signals:
    void filesDragged(bool over);
    void filesDropped(const QStringList &paths);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::shared_ptr<ComposerPasteAction> pasteAction_;
    bool pastingOwn_ = false;
    bool draggingFiles_ = false;
};

}  // namespace pelto
