#pragma once
// One attachment of a message or of the composer's draft: an image as a rounded thumbnail that
// opens the full-screen viewer on all the images shown with it, any other file as a chip with its
// name and its page or line count that opens its text in a dialog (a PDF's chip opens nothing).
// With a remove action a small round button sits on its corner. Painted into its row; the picture
// decodes off the UI thread at the size it is shown.

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shared/models/attachment.h"
#include "shared/widgets/painted_element.h"

namespace pelto {

class ModalDialog;

// The lines of a text attachment: none when it is empty, else its pieces between line feeds once
// the white space at its end is gone.
qsizetype attachmentLineCount(const Attachment &attachment);

// The thumbnail of an image `size` high for a picture of `picture`'s shape: as wide as its shape
// gives but from 48 to twice `size`, or a square of `size` in the composer (64 and below).
QSize attachmentThumbnailSize(QSize picture, qreal size);
// The width a picture of `picture`'s size (read from its header, so any numbers at all) is decoded
// at for a thumbnail `shown` at `ratio` device pixels: enough to cover it, but never more than a
// few times the thumbnail's own width, so a long thin strip cannot make a huge image.
int attachmentDecodeWidth(QSize picture, QSize shown, qreal ratio);

class AttachmentPreview : public PaintedElement {
public:
    static constexpr int kComposerThumbnail = 64;
    static constexpr int kChipHeight = 64;
    static constexpr int kChipMaxWidth = 200;

    AttachmentPreview(Attachment attachment, std::vector<Attachment> siblings, qreal thumbnailSize,
                      std::function<void()> onRemove = nullptr);
    ~AttachmentPreview() override;

    const Attachment &attachment() const { return attachment_; }
    bool isImage() const;
    // An image that could not be read is shown as a chip with the broken-image mark.
    bool broken() const { return broken_; }
    bool decoded() const { return !picture_.isNull(); }
    QSize decodedSize() const { return picture_.size(); }
    // The size the preview takes, the remove button's overhang aside.
    QSize naturalSize() const { return size_; }
    // What the chip's second line says; empty for images.
    QString countLine() const;
    // The images the viewer opens on a tap, and at which one.
    QList<class ViewerImage> viewerImages(int *start = nullptr) const;
    // Runs what a tap does: the viewer, the text dialog, or nothing for a PDF.
    void open();
    // The text dialog while it is open.
    ModalDialog *textDialog() const;
    QRect removeRect() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    void paintThumbnail(QPainter &painter);
    void paintChip(QPainter &painter);
    void paintRemove(QPainter &painter);
    QRect body() const;

    Attachment attachment_;
    std::vector<Attachment> siblings_;
    qreal thumbnailSize_;
    std::function<void()> onRemove_;
    QSize size_;
    QImage picture_;
    bool broken_ = false;
    bool hovered_ = false;
    bool hoveredRemove_ = false;
    int pressed_ = 0;  // 1 the preview, 2 the remove button
    std::shared_ptr<AttachmentPreview *> alive_;
    struct Dialog;
    std::unique_ptr<Dialog> dialog_;
};

}  // namespace pelto
