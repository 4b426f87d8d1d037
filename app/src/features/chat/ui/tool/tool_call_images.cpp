/*
 * Decodes a call's pictures in the background, places them in rows of equal height and opens the
 * viewer on the one clicked. The constructor makes one entry for each address and starts the
 * decodes; each result goes into its entry by index and asks for a new layout. heightForWidth sets
 * the rectangles that painting and hit tests use, so it has to run before them. Entries are
 * neither added nor removed after construction, which keeps the index held by a late decode valid.
 */
#include "features/chat/ui/tool/tool_call_images.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/image_viewer.h"
#include "shared/widgets/markdown_image_builder.h"

namespace pelto {

namespace {

constexpr int kImageGap = 8;
constexpr int kImageRadius = 8;
constexpr int kOneImageHeight = 280;
constexpr int kSeveralImagesHeight = 132;

// Can outlive the element, so it holds only a weak pointer to it. Its arguments are taken by value
// because references could dangle once the coroutine is suspended.
QCoro::Task<> decodeToolImageLater(std::weak_ptr<ToolCallImages *> owner, std::size_t index, ViewerImage image,
                                   int height, std::function<void(ToolCallImages &, std::size_t, QImage)> done) {
    QCoro::Task<QImage> decoding = decodeViewerImage(std::move(image));
    QImage decoded = co_await decoding;
    // A picture that failed skips the scaling but is still handed on below, so its entry changes
    // from waiting to broken.
    if (!decoded.isNull() && decoded.height() > 0) {
        // Kept at the shown height (for a sharp screen), never at full size.
        const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        // A height of 280 on a screen of ratio 2 keeps 560 rows. Smaller pictures are left as they
        // are and not enlarged.
        const int rows = std::max(1, qRound(height * ratio));
        if (decoded.height() > rows)
            decoded = decoded.scaledToHeight(rows, Qt::SmoothTransformation);
    }
    // The lock fails once the element is gone, and the result is dropped.
    if (const std::shared_ptr<ToolCallImages *> alive = owner.lock())
        done(**alive, index, std::move(decoded));
}

}  // namespace

ToolCallImages::ToolCallImages(std::vector<ShownImage> images, int height)
    : images_(std::move(images)), height_(height), alive_(std::make_shared<ToolCallImages *>(this)) {
    for (const ShownImage &shown : images_) {
        Entry entry;
        // Can give no image for an address. Such an entry is done at once without a picture, which
        // is what broken() reports, and no decode is started for it.
        entry.image = markdownImage(shown.url, {}, {}, std::nullopt);
        if (entry.image)
            entry.image->name = shown.name;
        entry.done = !entry.image;
        entries_.push_back(std::move(entry));
    }
    // Comes after the loop because a result is written into entries_ by index, so all entries have
    // to be in place first.
    decodeAll();
}

ToolCallImages::~ToolCallImages() = default;

// With no addresses the element takes the smaller height but has no entries, so its layout height
// is 0.
std::unique_ptr<ToolCallImages> ToolCallImages::ofCall(const QStringList &urls, const QString &title) {
    std::vector<ShownImage> images;
    for (qsizetype i = 0; i < urls.size(); ++i)
        images.push_back(
            {urls[i], urls.size() == 1 ? title : QStringLiteral("%1 (%2/%3)").arg(title).arg(i + 1).arg(urls.size())});
    return std::make_unique<ToolCallImages>(std::move(images),
                                            urls.size() == 1 ? kOneImageHeight : kSeveralImagesHeight);
}

void ToolCallImages::decodeAll() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].done)
            continue;
        // The task object goes away at the end of each turn while the QCoro coroutine runs on.
        // Everything it needs is therefore passed in, with alive_ to tell it whether the element
        // still exists.
        QCoro::Task<> decoding = decodeToolImageLater(alive_, i, *entries_[i].image, height_,
                                                      [](ToolCallImages &self, std::size_t index, QImage picture) {
                                                          self.entries_[index].picture = std::move(picture);
                                                          self.entries_[index].done = true;
                                                          // Makes the next heightForWidth compute again even
                                                          // at the same width, as the picture's own shape now
                                                          // replaces the square.
                                                          self.width_ = -1;
                                                          self.requestLayout();
                                                      });
    }
}

int ToolCallImages::heightForWidth(int width) {
    if (width == width_)
        return layoutHeight_;
    width_ = width;
    int left = 0;
    int top = 0;
    for (Entry &entry : entries_) {
        int w = height_;  // a square holds the place of a picture still decoding or broken
        // Keeps the proportions at the fixed height: a 400 x 200 picture shown 132 high is 264
        // wide.
        if (!entry.picture.isNull())
            w = std::max(1, qRound(qreal(entry.picture.width()) * height_ / entry.picture.height()));
        w = std::min(w, std::max(1, width));
        // Three pictures 264 wide in a width of 600 start at 0 and 272; the third would end at
        // 808, so it opens a new row at 132 + 8 = 140. The check on `left` keeps a picture that
        // starts a row from wrapping again and leaving an empty row.
        if (left > 0 && left + w > width) {
            left = 0;
            top += height_ + kImageGap;
        }
        entry.rect = QRect(left, top, w, height_);
        left += w + kImageGap;
    }
    layoutHeight_ = entries_.empty() ? 0 : top + height_;
    return layoutHeight_;
}

void ToolCallImages::paint(QPainter &painter, const QRect &clip) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry &entry = entries_[i];
        if (!entry.rect.intersects(clip))
            continue;
        const QPainterPath shape = AppTheme::continuous(entry.rect, kImageRadius);
        painter.save();
        // Adds the rounded shape to the clip already set. The save and restore around each picture
        // keep it from also cutting the next one.
        painter.setClipPath(shape, Qt::IntersectClip);
        if (!entry.picture.isNull()) {
            painter.drawImage(QRectF(entry.rect), entry.picture);
        } else {
            painter.fillPath(shape, scheme.surfaceContainerHighest);
            // A picture still on its way shows only the plain fill; the mark waits until decoding
            // is over.
            if (entry.done) {
                const int icon = std::min(32, entry.rect.height() / 3);
                AppIcons::paint(
                    painter,
                    QRectF(entry.rect.center().x() - icon / 2.0, entry.rect.center().y() - icon / 2.0, icon, icon),
                    AppIcons::brokenImage, scheme.onSurfaceVariant);
            }
        }
        // Only a picture that has arrived gets the zoom mark, though the pointer may be over an
        // empty place.
        if (int(i) == hovered_ && !entry.picture.isNull()) {
            painter.fillPath(shape, QColor(0, 0, 0, 90));
            AppIcons::paint(painter, QRectF(entry.rect.center().x() - 12, entry.rect.center().y() - 12, 24, 24),
                            AppIcons::zoomIn, Qt::white);
        }
        painter.restore();
    }
    painter.restore();
}

// Gives -1 for the gaps between pictures and the free space after a row.
int ToolCallImages::indexAt(QPoint point) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].rect.contains(point))
            return int(i);
    return -1;
}

QList<ViewerImage> ToolCallImages::viewerImages() const {
    QList<ViewerImage> images;
    for (const Entry &entry : entries_)
        if (entry.image)
            images.push_back(*entry.image);
    return images;
}

bool ToolCallImages::mouseMove(QMouseEvent &, QPoint point) {
    const int over = indexAt(point);
    // Repaints only when the pointer moves to another picture, onto one or off one.
    if (over != std::exchange(hovered_, over))
        requestRepaint();
    return false;
}

bool ToolCallImages::mousePress(QMouseEvent &, QPoint point) {
    pressed_ = indexAt(point);
    return pressed_ >= 0;
}

bool ToolCallImages::mouseRelease(QMouseEvent &, QPoint point) {
    // Forgets the press whatever follows. The viewer opens only if the release is on the picture
    // that was pressed; otherwise the event still counts as handled when the press began on one.
    const int pressed = std::exchange(pressed_, -1);
    if (pressed < 0 || pressed != indexAt(point) || !entries_[std::size_t(pressed)].image)
        return pressed >= 0;
    // The viewer lists only the images that have an address it can read.
    int shown = 0;
    // Turns the entry's index into one for viewerImages(), which skips entries without an image.
    // If entry 1 of three has none, a click on entry 2 opens the viewer at 1.
    for (int i = 0; i < pressed; ++i)
        shown += entries_[std::size_t(i)].image ? 1 : 0;
    QCoro::Task<> viewing = showImageViewer(QApplication::activeWindow(), viewerImages(), shown);
    return true;
}

void ToolCallImages::mouseLeave() {
    pressed_ = -1;
    if (std::exchange(hovered_, -1) >= 0)
        requestRepaint();
}

std::optional<Qt::CursorShape> ToolCallImages::cursorAt(QPoint point) const {
    return indexAt(point) >= 0 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

QString ToolCallImages::toolTipAt(QPoint point) const {
    return indexAt(point) >= 0 ? AppLocalizations::current().viewFullScreen() : QString();
}

}  // namespace pelto
