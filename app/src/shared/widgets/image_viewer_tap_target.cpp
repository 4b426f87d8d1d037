/*
 * Wraps a child widget so that hovering fades in a dark veil with a badge and a left click opens
 * the image viewer. Enter and leave events go to setHovered, which drives the fade and the
 * optional tooltip timer. The fade reports its value to the veil through veilOpacity_, which is
 * also where the next fade starts. Clicks are caught by one event filter installed on both the
 * child and this widget.
 */
#include "shared/widgets/image_viewer_tap_target.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/image_viewer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pelto {

namespace {

// The zoom-in pointer: the zoom glyph drawn white on a dark outline, hot spot at the lens centre.
QCursor zoomInCursor() {
    // Drawn on the first call and then shared by later ones; a QPixmap needs the application
    // object to exist by then.
    static const QCursor cursor = [] {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // Eight dark copies, each shifted by one pixel, form the outline; the unshifted white
        // glyph must come last to lie on top.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    AppIcons::paint(p, QRectF(dx, dy, 24, 24), AppIcons::zoomIn, QColor(0, 0, 0, 200));
        AppIcons::paint(p, QRectF(0, 0, 24, 24), AppIcons::zoomIn, Qt::white);
        // Painting has to end before the pixmap is handed to the cursor.
        p.end();
        return QCursor(pm, 10, 10);
    }();
    return cursor;
}

}  // namespace

class ImageViewerTapTarget::Veil : public QWidget {
public:
    Veil(qreal radius, QWidget *parent) : QWidget(parent), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks go through to the target
    }
    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (opacity_ <= 0)
            return;
        QPainter p(this);
        p.setOpacity(opacity_);
        AppTheme::paintContinuous(p, QRectF(rect()), radius_, QColor(0, 0, 0, 90));
        const qreal badge = 32;
        const QRectF circle(QRectF(rect()).center() - QPointF(badge / 2, badge / 2), QSizeF(badge, badge));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(circle);
        // Insetting the 32 pixel circle by 8 on each side leaves a 16 pixel icon.
        AppIcons::paint(p, circle.adjusted(8, 8, -8, -8), AppIcons::fullScreen, Qt::white);
    }

private:
    qreal radius_;
    qreal opacity_ = 0;
};

ImageViewerTapTarget::ImageViewerTapTarget(QList<ViewerImage> images, int index, qreal radius, bool tooltip,
                                           QWidget *child, QWidget *parent)
    : QWidget(parent), images_(std::move(images)), index_(index), radius_(radius), veil_(nullptr),
      fade_(new QVariantAnimation(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // A release over the child reaches the child first, so it has to be watched there.
    child->installEventFilter(this);
    veil_ = new Veil(radius_, this);
    veil_->raise();
    setCursor(zoomInCursor());
    if (tooltip) {
        // Pictures wait longer than plain controls before their tooltip, so it doesn't cover them at once.
        tooltipTimer_.setSingleShot(true);
        tooltipTimer_.setInterval(800);
        connect(&tooltipTimer_, &QTimer::timeout, this, [this] {
            if (hovered_)
                QToolTip::showText(QCursor::pos(), AppLocalizations::current().viewFullScreen(), this);
        });
    }
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        veilOpacity_ = v.toReal();
        veil_->setOpacity(veilOpacity_);
    });
    installEventFilter(this);
}

bool ImageViewerTapTarget::eventFilter(QObject *watched, QEvent *event) {
    // The veil is outside the layout, so its size must follow this widget by hand.
    if (watched == this && event->type() == QEvent::Resize)
        veil_->setGeometry(rect());
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The event may come from the child or from this widget, so the global position is mapped
        // back here. A press that is dragged off before release opens nothing.
        if (mouse->button() == Qt::LeftButton && rect().contains(mapFromGlobal(mouse->globalPosition().toPoint()))) {
            showImageViewer(this, images_, index_);
            // Consuming the release keeps it from travelling on from the child to this widget,
            // where the same filter would see it again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ImageViewerTapTarget::setHovered(bool hovered) {
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    fade_->stop();
    fade_->setDuration(AppTheme::movement(this, 120));
    // Starting from the present opacity lets a fade reverse halfway without a jump.
    fade_->setStartValue(veilOpacity_);
    fade_->setEndValue(hovered ? 1.0 : 0.0);
    // With no duration there is nothing to animate, so the end value is set directly.
    if (fade_->duration() == 0) {
        veilOpacity_ = hovered ? 1 : 0;
        veil_->setOpacity(veilOpacity_);
    } else {
        fade_->start();
    }
    if (hovered)
        tooltipTimer_.start();
    else {
        tooltipTimer_.stop();
        QToolTip::hideText();
    }
}

void ImageViewerTapTarget::enterEvent(QEnterEvent *event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void ImageViewerTapTarget::leaveEvent(QEvent *event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

}  // namespace pelto
