/*
 * Draws a row of square thumbnails and reports clicks on them. The constructor starts one decode
 * per image, and each result fills its slot in the picture or failure list and asks for a repaint.
 * Painting, hit testing and the cursor share the same square positions. A click only emits
 * `chosen`; the highlight moves when setCurrent is called, which starts an animation that
 * paintEvent reads through frameProgress_.
 */
#include "shared/widgets/viewer_thumbnail_strip.h"

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace pelto {

ViewerThumbnailStrip::ViewerThumbnailStrip(const QList<ViewerImage> &images, int current, QWidget *parent)
    : QWidget(parent), images_(images), pictures_(images.size()), failed_(images.size(), false), current_(current),
      previous_(current), frame_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("thumbnailStrip"));
    setMouseTracking(true);
    setFixedSize(sizeHint());
    connect(frame_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        frameProgress_ = v.toReal();
        update();
    });
    for (int i = 0; i < images_.size(); ++i)
        load(i);
}

// The task runs on after the constructor drops it, so the strip may be gone when the picture
// arrives; the guarded pointer is checked before any member is touched.
QCoro::Task<> ViewerThumbnailStrip::load(int index) {
    QPointer<ViewerThumbnailStrip> self(this);
    auto awaited = decodeViewerImage(images_[index], kThumb);
    const QImage picture = co_await awaited;
    if (!self)
        co_return;
    if (picture.isNull())
        failed_[index] = true;
    else
        pictures_[index] = picture;
    update();
}

QSize ViewerThumbnailStrip::sizeHint() const {
    const int n = int(images_.size());
    // Three thumbnails need 2 * 6 + 3 * 44 + 2 * 8 = 160 px in width and 56 in height; the max
    // keeps an empty strip from counting a negative gap.
    return {2 * kPadding + n * kThumb + std::max(0, n - 1) * kGap, 2 * kPadding + kThumb};
}

QRectF ViewerThumbnailStrip::thumbRect(int index) const {
    return QRectF(kPadding + index * (kThumb + kGap), kPadding, kThumb, kThumb);
}

int ViewerThumbnailStrip::indexAt(const QPoint &point) const {
    for (int i = 0; i < images_.size(); ++i)
        if (thumbRect(i).contains(point))
            return i;
    // The padding and the gaps between thumbnails belong to no image.
    return -1;
}

void ViewerThumbnailStrip::setCurrent(int index) {
    if (index == current_)
        return;
    // Only one outgoing thumbnail is remembered, so a change in mid-animation dims the older one
    // at once and starts again from 0.
    previous_ = current_;
    current_ = index;
    frame_->stop();
    frame_->setDuration(AppTheme::movement(this, 160));
    frame_->setStartValue(0.0);
    frame_->setEndValue(1.0);
    // With no movement the end state is set directly, and the repaint below shows it.
    if (frame_->duration() == 0)
        frameProgress_ = 1;
    else
        frame_->start();
    update();
}

void ViewerThumbnailStrip::mouseMoveEvent(QMouseEvent *event) {
    setCursor(indexAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Accepting the press keeps it from the parent and makes this widget receive the matching release,
// where the choice is made.
void ViewerThumbnailStrip::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ViewerThumbnailStrip::mouseReleaseEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    if (index >= 0 && event->button() == Qt::LeftButton)
        emit chosen(index);
    event->accept();
}

void ViewerThumbnailStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    AppTheme::paintContinuous(p, QRectF(rect()), 16, QColor(0, 0, 0, 140), QColor(255, 255, 255, 24));
    for (int i = 0; i < images_.size(); ++i) {
        const QRectF r = thumbRect(i);
        // The current thumbnail brightens and gains its frame as the previous one loses them.
        qreal emphasis = 0;
        // The current one is tested first because both indexes are equal at the start; it then
        // gets the full progress of 1 rather than 0.
        if (i == current_)
            emphasis = frameProgress_;
        else if (i == previous_)
            emphasis = 1 - frameProgress_;
        p.save();
        // Opacity runs from 0.45 to 1; halfway through a change both thumbnails stand at 0.725.
        p.setOpacity(0.45 + 0.55 * emphasis);
        const QPainterPath shape = AppTheme::continuous(r, 8);
        p.setClipPath(shape);
        // This pale ground is all that shows while the picture is still loading.
        p.fillRect(r, QColor(255, 255, 255, 20));
        if (!pictures_[i].isNull()) {
            // Cropped to fill the square.
            const QImage &pic = pictures_[i];
            // The larger ratio fills the square: a 44 by 33 picture is scaled by 4/3 to about 58.7
            // by 44, and the clip cuts off the sides.
            const qreal scale = std::max(r.width() / pic.width(), r.height() / pic.height());
            const QSizeF size(pic.width() * scale, pic.height() * scale);
            p.drawImage(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), pic);
        } else if (failed_[i]) {
            AppIcons::paint(p, r.adjusted(12, 12, -12, -12), AppIcons::brokenImage, QColor(255, 255, 255, 180));
        }
        // Drops the clip and the opacity before the frame is drawn, as the frame fades through its
        // own alpha.
        p.restore();
        if (emphasis > 0) {
            p.setPen(QPen(QColor(255, 255, 255, int(255 * emphasis)), 2));
            p.setBrush(Qt::NoBrush);
            // Inset by 1 px, half the pen's width, so the stroke stays inside the square; the
            // radius shrinks from 8 to 7 to match.
            p.drawPath(AppTheme::continuous(r.adjusted(1, 1, -1, -1), 7));
        }
    }
}

}  // namespace pelto
