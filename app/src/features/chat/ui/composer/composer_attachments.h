#pragma once
// Turning files into attachments of the next message, and the message box's paste: files and
// images on the clipboard first, then a long text as a text file, else the ordinary paste.
//
// A file is sized before it is read: one over the largest limit its kind allows is refused at once
// without reading a byte of it, and only regular files are read at all, since a named pipe or a
// device would never end. The read itself leaves the UI thread.

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/models/attachment.h"

namespace pelto {

// A file read as an attachment, or the line that says why it was refused.
struct AttachmentReading {
    std::optional<Attachment> attachment;
    QString refusal;
};

// Reads the file at `path` as the attachment named `name` (its kind goes by the name and the first
// bytes). Blocks on the disk: run it off the UI thread.
AttachmentReading readAttachmentFile(const QString &path, const QString &name);
// The same for bytes already in memory.
AttachmentReading attachmentFromMemory(const QString &name, const QByteArray &bytes);

// The message box's paste request: it reads the clipboard's text, lets `onPasteAttachments` take
// files or an image first (yes, no or none: handled, not handled, not answered), then lets the text
// handler take a long text, and else falls back to the box's own paste.
class ComposerPasteAction {
public:
    using TextHandler = std::function<bool(const QString &text)>;
    using AttachmentsHandler = std::function<QCoro::Task<std::optional<bool>>(bool hasText)>;

    ComposerPasteAction(TextHandler text, AttachmentsHandler onPasteAttachments, std::function<void()> ownPaste);

    // Completes when the paste was handled one way or the other.
    QCoro::Task<void> invoke() const;
    // The box's own paste decides, and yes when there is none.
    bool isActionEnabled(std::optional<bool> ownEnabled) const { return ownEnabled.value_or(true); }

private:
    TextHandler text_;
    AttachmentsHandler onPasteAttachments_;
    std::function<void()> ownPaste_;
};

}  // namespace pelto
