/*
 * Shows one attachment as a thumbnail if it is a picture that can be read, and otherwise as a chip
 * with its name and a count, and opens it on a click. The constructor settles the size from the
 * picture's header and starts decoding; until the result arrives a plain fill is painted, and a
 * failed decode changes the thumbnail to a chip. body() and removeRect() give the two areas that
 * painting, clicks, cursor and tooltip all go by. A click takes a picture to the image viewer
 * along with its siblings and a text to a dialog, while a PDF does not open.
 */
#include "features/chat/ui/message/attachment_preview.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "features/chat/ui/message/message_icons.h"
#include "l10n/message_texts.h"
#include "shared/models/trimmed_end.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"
#include "shared/widgets/image_viewer.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/viewer_image.h"

namespace pelto {

namespace {

constexpr int kPreviewRadius = 12;
constexpr int kPreviewChipPad = 12;
constexpr int kPreviewChipIcon = 20;
constexpr int kPreviewChipIconGap = 10;
constexpr int kPreviewRemove = 20;
// How far the remove button stands out past the top and right edges of the body.
constexpr int kPreviewOverhang = 6;
constexpr int kPreviewMinWidth = 48;
constexpr int kTextDialogWidth = 640;
constexpr int kTextDialogHeight = 480;
// How many times its width a thumbnail's picture may be decoded at, at most.
constexpr qreal kDecodeOverWidth = 3;

bool isImageType(const Attachment &attachment) { return attachment.mimeType().startsWith(u"image/"); }

// Used both to measure the name in the constructor and to draw it in paintChip(); with different
// fonts a chip would be too narrow for its name or too wide.
QFont chipNameFont() {
    QFont font = AppTheme::current().text(TextRole::bodySmall).font;
    font.setWeight(QFont::Weight(AppTheme::textWeight(600, font.pixelSize())));
    return font;
}

QFont chipCountFont() { return AppTheme::current().text(TextRole::labelSmall).font; }

char16_t chipIconOf(const Attachment &attachment, bool broken) {
    // Tested first, since a broken picture still has its image type and would otherwise get the
    // plain file icon.
    if (broken)
        return MessageIcons::brokenImage;
    if (attachment.mimeType() == u"text/x-command-output")
        return MessageIcons::terminal;
    if (attachment.mimeType() == u"text/x-process")
        return MessageIcons::process;
    return MessageIcons::file;
}

// Everything is passed by value, because the coroutine goes on after its caller has returned and
// references to the caller's variables would dangle. The preview may be destroyed during the wait,
// so the owner is locked only after it, and the result is dropped if the preview is gone.
QCoro::Task<> decodeThumbnail(std::weak_ptr<AttachmentPreview *> owner, ViewerImage image, int width,
                              std::function<void(AttachmentPreview &, QImage)> done) {
    QCoro::Task<QImage> decoding = decodeViewerImage(std::move(image), width);
    QImage decoded = co_await decoding;
    if (const std::shared_ptr<AttachmentPreview *> alive = owner.lock())
        done(**alive, std::move(decoded));
}

// The part of a picture of `source` size that covers `target` without stretching: its middle.
QRectF coverRect(QSizeF source, QSizeF target) {
    // The larger scale fills the target both ways, and what sticks out is cut equally at both
    // sides. A 400 x 200 source on a 100 x 100 target gives a scale of 0.5, a shown part of 200 x
    // 200, and a left edge at 100. The source must not be empty.
    const qreal scale = std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
}

}  // namespace

struct AttachmentPreview::Dialog {
    // A QPointer turns null when the dialog is deleted, so open() and the destructor can tell
    // whether there still is one.
    QPointer<ModalDialog> dialog;
};

// Counts line breaks after trimming the end, plus one for the last line, so a closing line break
// adds no line: "a\nb\n" counts 2. Empty data counts 0.
qsizetype attachmentLineCount(const Attachment &attachment) {
    if (attachment.data().isEmpty())
        return 0;
    return trimmedEnd(attachment.data()).count(u'\n') + 1;
}

// Up to the composer's size, or with an unknown picture size, the thumbnail is a square. Above it
// the width follows the picture, from 48 to twice the height. For a size of 200 above that limit,
// 800 x 400 gives 400, 1600 x 400 is cut from 800 to 400, and 100 x 1000 is raised from 20 to 48.
// The clamp needs 2 * size to be at least 48.
QSize attachmentThumbnailSize(QSize picture, qreal size) {
    const int edge = int(std::ceil(size));
    if (size <= AttachmentPreview::kComposerThumbnail || !picture.isValid() || picture.height() <= 0)
        return {edge, edge};
    const qreal width = size * picture.width() / picture.height();
    return {int(std::round(std::clamp<qreal>(width, kPreviewMinWidth, 2 * size))), edge};
}

// Finds the width at which the decoded picture is as high as the frame in device pixels. A 4000 x
// 3000 picture in a 100 x 100 frame at ratio 2 needs 267. A 10000 x 500 one would need 4000 and is
// held at 3 * 100 * 2 = 600, so that a very wide picture does not take memory for parts that are
// never seen.
int attachmentDecodeWidth(QSize picture, QSize shown, qreal ratio) {
    // Written as a negation so that a ratio that is not a number is caught as well.
    if (picture.width() <= 0 || picture.height() <= 0 || shown.isEmpty() || !(ratio > 0))
        return 1;
    // In floating point: the header's numbers may overflow an int once multiplied.
    const qreal covering = std::ceil(shown.height() * ratio * qreal(picture.width()) / qreal(picture.height()));
    // At least 1, because the frame is not empty and the ratio is above 0; the clamp below needs
    // that.
    const qreal most = std::ceil(kDecodeOverWidth * shown.width() * ratio);
    return int(std::clamp<qreal>(std::min(covering, most), 1, most));
}

AttachmentPreview::AttachmentPreview(Attachment attachment, std::vector<Attachment> siblings, qreal thumbnailSize,
                                     std::function<void()> onRemove)
    : attachment_(std::move(attachment)), siblings_(std::move(siblings)), thumbnailSize_(thumbnailSize),
      onRemove_(std::move(onRemove)), alive_(std::make_shared<AttachmentPreview *>(this)),
      dialog_(std::make_unique<Dialog>()) {
    QSize body;
    if (isImage()) {
        // The buffer reads from this array without copying it, so the array has to outlive the
        // reader.
        QByteArray bytes = attachment_.bytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Asks for the size only, without decoding the pixels, so the layout has its measures at
        // once.
        const QSize picture = reader.size();
        broken_ = !picture.isValid() || picture.isEmpty();
        if (!broken_) {
            body = attachmentThumbnailSize(picture, thumbnailSize_);
            const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
            const int width = attachmentDecodeWidth(picture, body, ratio);
            // Not awaited: the constructor returns and the picture comes in through the callback.
            // alive_ goes away with the preview, and that is what tells the coroutine to drop a
            // late result.
            QCoro::Task<> decoding = decodeThumbnail(alive_, ViewerImage::fromBytes(bytes, attachment_.name()), width,
                                                     [](AttachmentPreview &self, QImage picture) {
                                                         // A header can be readable while the pixels are not,
                                                         // so broken_ may become true only now, and the next
                                                         // paint draws a chip.
                                                         if (picture.isNull())
                                                             self.broken_ = true;
                                                         self.picture_ = std::move(picture);
                                                         self.requestLayout();
                                                     });
        }
    }
    // Also taken by a picture whose size could not be read.
    if (!isImage() || broken_) {
        const QFontMetrics name(chipNameFont());
        const QFontMetrics count(chipCountFont());
        // The wider of the two lines decides. A text 100 wide gives 24 + 20 + 10 + 100 + 2 = 156,
        // unless kChipMaxWidth is less.
        const int text = std::max(name.horizontalAdvance(attachment_.name()), count.horizontalAdvance(countLine()));
        // Two pixels of slack: advances are rounded, and a name that just fits must not be cut.
        body = QSize(std::min(kChipMaxWidth, 2 * kPreviewChipPad + kPreviewChipIcon + kPreviewChipIconGap + text + 2),
                     kChipHeight);
    }
    // The removable form is 6 pixels larger each way, to give the button room outside the body.
    // body() takes the same 6 off again.
    size_ = body + (onRemove_ ? QSize(kPreviewOverhang, kPreviewOverhang) : QSize(0, 0));
}

// The dialog belongs to a window and not to the preview, so it has to be closed here if it is
// still open.
AttachmentPreview::~AttachmentPreview() {
    if (dialog_->dialog)
        dialog_->dialog->done(false);
}

bool AttachmentPreview::isImage() const { return isImageType(attachment_); }

QString AttachmentPreview::countLine() const {
    // Holds for a broken picture too: its chip shows the name alone.
    if (isImage())
        return {};
    const MessageTexts texts = MessageTexts::current();
    if (attachment_.mimeType() == u"application/pdf")
        return texts.pdfPages(attachment_.pdfPageCount());
    return texts.lineCount(attachmentLineCount(attachment_));
}

QRect AttachmentPreview::body() const {
    const int top = onRemove_ ? kPreviewOverhang : 0;
    return QRect(0, top, size_.width() - (onRemove_ ? kPreviewOverhang : 0), size_.height() - top);
}

// Sits on the top right corner. With a body 100 wide, the button starts at 100 + 6 - 20 = 86 and
// ends at the element's edge, 106. Without onRemove_ the rectangle is empty and contains no point,
// and the mouse code relies on this to never call an unset callback.
QRect AttachmentPreview::removeRect() const {
    if (!onRemove_)
        return {};
    const QRect frame = body();
    return QRect(frame.right() + 1 + kPreviewOverhang - kPreviewRemove, 0, kPreviewRemove, kPreviewRemove);
}

// Collects the pictures among the siblings and finds this one's place among them. With a text,
// picture A and picture B as siblings, B gets 1 and not 2, as the text is not counted. Of equal
// siblings the first is taken, and an attachment that is not among them starts at 0. If no sibling
// is a picture, the list holds this attachment alone.
QList<ViewerImage> AttachmentPreview::viewerImages(int *start) const {
    QList<ViewerImage> images;
    int at = -1;
    for (const Attachment &sibling : siblings_) {
        if (!isImageType(sibling))
            continue;
        if (sibling == attachment_ && at < 0)
            at = int(images.size());
        images.append(ViewerImage::fromBytes(sibling.bytes(), sibling.name()));
    }
    if (images.isEmpty())
        images.append(ViewerImage::fromBytes(attachment_.bytes(), attachment_.name()));
    if (start)
        *start = std::max(0, at);
    return images;
}

ModalDialog *AttachmentPreview::textDialog() const { return dialog_->dialog; }

void AttachmentPreview::open() {
    if (isImage()) {
        int start = 0;
        QList<ViewerImage> images = viewerImages(&start);
        QCoro::Task<> viewing = showImageViewer(QApplication::activeWindow(), std::move(images), start);
        return;
    }
    // Nothing happens for a PDF, while this preview's dialog is already open, or when no window is
    // active to hold a dialog.
    if (attachment_.mimeType() == u"application/pdf" || dialog_->dialog || !QApplication::activeWindow())
        return;
    const ThemeData &theme = AppTheme::current();
    auto *dialog = new ModalDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("attachmentText"));
    auto *body = new QWidget(dialog->card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(body);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(theme.text(TextRole::titleMedium).font);
    // At most two lines: the name is cut where the second one ends.
    const QFontMetrics metrics(title->font());
    // The card's width less the column's side margins of 24 each: 592.
    const int room = kTextDialogWidth - 48;
    QString shown = attachment_.name();
    // The name is measured wrapped, in a rectangle high enough for any length. If it needs more
    // than two lines, it is cut to two line widths less four average characters, as wrapping may
    // leave a little of the first line unused. The tooltip keeps the full name.
    if (metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWrapAnywhere, shown).height() >
        2 * metrics.lineSpacing())
        shown = metrics.elidedText(shown, Qt::ElideRight, 2 * room - metrics.averageCharWidth() * 4);
    title->setText(shown);
    title->setWordWrap(true);
    title->setToolTip(attachment_.name());
    column->addWidget(title);
    auto *text = new QPlainTextEdit(body);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    text->setPlainText(attachment_.data());
    QFont mono = monospaceFont(theme.text(TextRole::bodySmall).font.pixelSize());
    text->setFont(mono);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; padding: 0; }"));
    QTextBlockFormat spacing;
    spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(text->document());
    // The spacing is merged into the blocks that exist now, so the text has to be set before this.
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
    column->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(MessageTexts::current().close(), body);
    close->setObjectName(QStringLiteral("close"));
    close->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(close);
    column->addLayout(buttons);
    dialog->content()->addWidget(body);
    dialog->setPreferredCardWidth(kTextDialogWidth);
    dialog->setMaximumCardSize(QSize(kTextDialogWidth, kTextDialogHeight + 120));
    // With the dialog as context, the connection ends when the dialog does.
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(true); });
    // Remembered before it opens, so that a second click finds it and the destructor can close it.
    dialog_->dialog = dialog;
    dialog->open();
    close->setFocus();
}

// The width offered plays no part: the size was settled in the constructor.
int AttachmentPreview::heightForWidth(int) { return size_.height(); }

void AttachmentPreview::paint(QPainter &painter, const QRect &) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Decided at each paint, because a failed decode can set broken_ later.
    if (isImage() && !broken_)
        paintThumbnail(painter);
    else
        paintChip(painter);
    if (onRemove_)
        paintRemove(painter);
    painter.restore();
}

void AttachmentPreview::paintThumbnail(QPainter &painter) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QRect frame = body();
    const QPainterPath shape = AppTheme::continuous(frame, kPreviewRadius);
    painter.save();
    // Intersects with the clip already set, so the thumbnail stays inside what its caller allows.
    painter.setClipPath(shape, Qt::IntersectClip);
    if (!picture_.isNull())
        painter.drawImage(QRectF(frame), picture_, coverRect(picture_.size(), frame.size()));
    else
        painter.fillPath(shape, scheme.surfaceContainerHighest);
    // The dark veil and the zoom icon wait until there is a picture to enlarge.
    if (hovered_ && !picture_.isNull()) {
        painter.fillPath(shape, QColor(0, 0, 0, 90));
        const QPointF middle = QRectF(frame).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(middle, 18, 18);
        AppIcons::paint(painter, QRectF(middle.x() - 10, middle.y() - 10, 20, 20), AppIcons::zoomIn, Qt::white);
    }
    // Drops the rounded clip before the outline is drawn, or the clip would cut into its outer
    // half.
    painter.restore();
    AppTheme::paintContinuous(painter, frame, kPreviewRadius, QColor(Qt::transparent),
                              withAlpha(scheme.outlineVariant, 0.6));
}

void AttachmentPreview::paintChip(QPainter &painter) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QRect frame = body();
    AppTheme::paintContinuous(painter, frame, kPreviewRadius,
                              hovered_ && !broken_ && attachment_.mimeType() != u"application/pdf"
                                  ? composited(theme.interaction().hover, scheme.surfaceContainerLow)
                                  : scheme.surfaceContainerLow,
                              scheme.outlineVariant);
    const int iconLeft = frame.left() + kPreviewChipPad;
    AppIcons::paint(
        painter,
        QRectF(iconLeft, frame.center().y() - kPreviewChipIcon / 2.0 + 0.5, kPreviewChipIcon, kPreviewChipIcon),
        chipIconOf(attachment_, broken_), scheme.onSurfaceVariant);
    const int textLeft = iconLeft + kPreviewChipIcon + kPreviewChipIconGap;
    const int room = std::max(0, frame.right() + 1 - kPreviewChipPad - textLeft);
    const QFont nameFont = chipNameFont();
    const QFontMetrics name(nameFont);
    const QString count = countLine();
    const QFontMetrics counted(chipCountFont());
    // Name and count are centred as one block: 16 + 2 + 13 = 31 in a frame 48 high starts at 8.
    // Without a count the name is centred alone.
    const int block = name.height() + (count.isEmpty() ? 0 : 2 + counted.height());
    int y = frame.top() + (frame.height() - block) / 2;
    painter.setFont(nameFont);
    painter.setPen(scheme.onSurface);
    painter.drawText(QRect(textLeft, y, room, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(attachment_.name(), Qt::ElideRight, room));
    if (!count.isEmpty()) {
        y += name.height() + 2;
        painter.setFont(chipCountFont());
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(textLeft, y, room, counted.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         counted.elidedText(count, Qt::ElideRight, room));
    }
}

void AttachmentPreview::paintRemove(QPainter &painter) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QRectF button = removeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(hoveredRemove_ ? composited(withAlpha(scheme.onInverseSurface, 0.12), scheme.inverseSurface)
                                    : scheme.inverseSurface);
    painter.drawEllipse(button);
    // Four pixels off each side leave a cross of 12 in the button of 20.
    AppIcons::paint(painter, button.adjusted(4, 4, -4, -4), MessageIcons::close, scheme.onInverseSurface);
}

bool AttachmentPreview::mousePress(QMouseEvent &, QPoint point) {
    // 2 stands for the remove button, 1 for the body and 0 for neither. The button is tested
    // first, because it covers a corner of the body.
    pressed_ = removeRect().contains(point) ? 2 : body().contains(point) ? 1 : 0;
    return pressed_ != 0;
}

bool AttachmentPreview::mouseMove(QMouseEvent &, QPoint point) {
    const bool remove = removeRect().contains(point);
    // The body does not count as hovered under the button, so a thumbnail loses its veil there.
    const bool over = !remove && body().contains(point);
    if (over != std::exchange(hovered_, over) || remove != std::exchange(hoveredRemove_, remove))
        requestRepaint();
    return over || remove;
}

bool AttachmentPreview::mouseRelease(QMouseEvent &, QPoint point) {
    // The press is cleared first and no member is used after the callback, which may lead to this
    // preview being taken away. A click counts only if press and release are on the same part.
    const int pressed = std::exchange(pressed_, 0);
    if (pressed == 2 && removeRect().contains(point)) {
        onRemove_();
        return true;
    }
    if (pressed == 1 && body().contains(point)) {
        open();
        return true;
    }
    return pressed != 0;
}

void AttachmentPreview::mouseLeave() {
    pressed_ = 0;
    // A single | so that both flags are cleared even when the first was set.
    if (std::exchange(hovered_, false) | std::exchange(hoveredRemove_, false))
        requestRepaint();
}

std::optional<Qt::CursorShape> AttachmentPreview::cursorAt(QPoint point) const {
    if (removeRect().contains(point))
        return Qt::PointingHandCursor;
    // A PDF keeps the normal cursor, since open() does nothing for it.
    if (!body().contains(point) || (!isImage() && attachment_.mimeType() == u"application/pdf"))
        return std::nullopt;
    return Qt::PointingHandCursor;
}

QString AttachmentPreview::toolTipAt(QPoint point) const {
    // Away from the button the tooltip is the full name, which the chip may have cut and a
    // thumbnail does not show.
    return removeRect().contains(point) ? MessageTexts::current().remove() : attachment_.name();
}

}  // namespace pelto
