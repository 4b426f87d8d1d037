/*
 * Shows one image at a time and turns pointer, wheel, gesture and key input into changes of one
 * transform, which painting applies to the fitted picture. The constructor builds the chrome,
 * starts the opening fade and begins load(), which decodes asynchronously; goTo() changes the
 * index and loads again. A result counts only while generation_ still has the value its load took.
 * Zoom steps animate between zoomFrom_ and zoomTarget_, while drags, wheel and pinches stop that
 * animation and set the transform directly. close() fades out, and the end of that fade emits
 * closed() and schedules deletion.
 */
#include "shared/widgets/image_viewer.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/fade_scale_effect.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/image_viewer_geometry.h"
#include "shared/widgets/toast.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantAnimation>
#include <QtConcurrent>

namespace pelto {

namespace {

using G = ImageViewerGeometry;

constexpr int kZoomMs = 220;
constexpr int kOpenMs = 220;
constexpr int kCloseMs = 160;

// The function-local static is built on first use and handed out by reference, so setSaveDialog
// replaces it for all viewers in the process.
ImageViewer::SaveDialog &saveDialog() {
    static ImageViewer::SaveDialog dialog = [](QWidget *parent, const QString &suggested) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        return QFileDialog::getSaveFileName(parent, AppLocalizations::current().saveImage(),
                                            QDir(folder).filePath(suggested));
    };
    return dialog;
}

// Mixes the six affine entries one by one; halfway between scale 1 and scale 3 gives scale 2.
QTransform interpolate(const QTransform &a, const QTransform &b, qreal t) {
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m21(), b.m21()), mix(a.m22(), b.m22()),
                      mix(a.dx(), b.dx()), mix(a.dy(), b.dy()));
}

}  // namespace

void ImageViewer::setSaveDialog(SaveDialog dialog) { saveDialog() = std::move(dialog); }

// The start index is clamped into the list: 7 with three images becomes 2. The inner max keeps the
// upper bound at 0 for an empty list, since std::clamp needs bounds in order; currentImage() then
// returns null.
ImageViewer::ImageViewer(QWidget *context, QList<ViewerImage> images, int initialIndex)
    : WindowOverlay(context), images_(std::move(images)),
      index_(std::clamp(initialIndex, 0, std::max(0, int(images_.size()) - 1))), zoom_(new QVariantAnimation(this)),
      appearance_(new QVariantAnimation(this)), network_(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("imageViewer"));
    setAccessibleName(AppLocalizations::current().close());
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
    clickTimer_.setSingleShot(true);
    clickTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer_, &QTimer::timeout, this, [this] { handleClick(pendingClick_); });

    zoom_->setStartValue(0.0);
    zoom_->setEndValue(1.0);
    zoom_->setEasingCurve(QEasingCurve::OutCubic);
    connect(zoom_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Values emitted outside a run are ignored, as the two end transforms may belong to an
        // earlier zoom.
        if (zoom_->state() == QAbstractAnimation::Running)
            setTransformation(interpolate(zoomFrom_, zoomTarget_, v.toReal()));
    });
    connect(zoom_, &QVariantAnimation::finished, this, [this] {
        // Setting the target itself removes any rounding left by the interpolation.
        setTransformation(zoomTarget_);
        animationTarget_.reset();
    });

    buildBar();
    layOutChrome();
    refreshChrome();
    openAnimated();
    load();
}

ImageViewer::~ImageViewer() {
    // Cleared before the signal, so a listener that asks isOpen() gets false.
    open_ = false;
    // Whoever waits for the viewer learns that it is gone, also when its window went first.
    if (!closedSent_)
        emit closed();
}

// Starts the fade-in and makes the connections that close() relies on: the same animation and
// handlers run the fade-out, and the finished handler tells the two apart by open_.
void ImageViewer::openAnimated() {
    show();
    raise();
    setFocus();
    const int duration = kOpenMs;  // the fade stays under reduce motion; only the scale goes
    appearEffect_ = new FadeScaleEffect(this);
    // Zero from the start, so the view does not flash at full strength before the first animation
    // step.
    appearEffect_->setOpacity(0);
    setGraphicsEffect(appearEffect_);
    appearance_->setDuration(duration);
    appearance_->setEasingCurve(QEasingCurve::OutCubic);
    appearance_->setStartValue(0.0);
    appearance_->setEndValue(1.0);
    connect(appearance_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        appear_ = v.toReal();
        if (appearEffect_) {
            appearEffect_->setOpacity(appear_);
            // Halfway, at 0.5, the scale is 0.98; under reduce motion it stays 1 and only the
            // opacity moves.
            appearEffect_->setScale(AppTheme::reduceMotion(this) ? 1.0 : 0.96 + 0.04 * appear_);
        }
    });
    connect(appearance_, &QVariantAnimation::finished, this, [this] {
        if (!open_) {
            // Set before the signal so that the destructor does not send it a second time.
            // Deletion is deferred because this runs inside a signal of a child animation.
            closedSent_ = true;
            emit closed();
            deleteLater();
            return;
        }
        // The effect renders the whole view off-screen; drop it once the viewer is in place.
        setGraphicsEffect(nullptr);
        // Qt deletes the effect that was replaced, so the pointer must be cleared; close() tests
        // it to decide whether it needs a new one.
        appearEffect_ = nullptr;
        appear_ = 1;
        update();
    });
    appearance_->start();
}

// A second call does nothing. Raising generation_ makes a decode still under way drop its result,
// and the stopped click timer can no longer fire.
void ImageViewer::close() {
    if (!open_)
        return;
    open_ = false;
    stopZoomAnimation();
    clickTimer_.stop();
    ++generation_;
    appearance_->stop();
    if (!appearEffect_) {
        appearEffect_ = new FadeScaleEffect(this);
        setGraphicsEffect(appearEffect_);
    }
    appearEffect_->setOpacity(appear_);
    // Clicks pass to whatever lies beneath from here on, though the fade still shows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    appearance_->setDuration(kCloseMs);
    // Starts from the opacity reached so far: closing while the opening is at 0.4 goes on from
    // 0.4.
    appearance_->setStartValue(appear_);
    appearance_->setEndValue(0.0);
    appearance_->start();
}

bool ImageViewer::animating() const { return zoom_->state() == QAbstractAnimation::Running; }

const ViewerImage *ImageViewer::currentImage() const {
    return index_ >= 0 && index_ < count() ? &images_[index_] : nullptr;
}

// Clears what is known of the last image, shows that through refreshChrome(), then waits for the
// decode. The part before the first wait runs inside the call, so callers return with the state
// already reset.
QCoro::Task<> ImageViewer::load() {
    const quint64 generation = ++generation_;
    pixelSize_.reset();
    byteSize_.reset();
    failed_ = false;
    picture_ = QImage();
    const ViewerImage *current = currentImage();
    if (!current) {
        failed_ = true;
        refreshChrome();
        co_return;
    }
    // A copy, so no pointer into the list is held across the wait.
    const ViewerImage image = *current;
    QPointer<ImageViewer> self(this);
    if (image.bytes) {
        byteSize_ = image.bytes->size();
    } else if (image.file) {
        const QString path = *image.file;
        // Looks up the file length in a coroutine of its own, so that neither it nor the decode
        // waits for the other. The lambda takes its state as parameters because those live in the
        // coroutine frame, while captures would go with the temporary lambda.
        [](QPointer<ImageViewer> self, QString path, quint64 generation) -> QCoro::Task<> {
            // The future is made outside the co_await: g++ 12 destroys a capturing lambda in it twice.
            QFuture<qint64> length = QtConcurrent::run([path] {
                const QFileInfo info(path);
                return info.exists() ? info.size() : qint64(-1);
            });
            const qint64 size = co_await length;
            // A missing file gives -1 and leaves the size unknown; failure is decided by the
            // decode alone.
            if (!self || !self->open_ || self->generation_ != generation || size < 0)
                co_return;
            self->byteSize_ = size;
            self->refreshChrome();
        }(self, path, generation);
    }
    refreshChrome();
    auto awaited = decodeViewerImage(image, 0, network_);
    const QImage decoded = co_await awaited;
    // self comes first in the test, since the other members may be read only while the viewer
    // exists.
    if (!self || !self->open_ || self->generation_ != generation)
        co_return;
    if (decoded.isNull()) {
        failed_ = true;
    } else {
        pixelSize_ = decoded.size();
        picture_ = decoded;
    }
    refreshChrome();
}

// Indexes outside the list and the current one are ignored, so keys and buttons may ask for a
// neighbour without checking. Zoom, pointer state and a waiting click are dropped so that none of
// them acts on the new image.
void ImageViewer::goTo(int index) {
    if (index < 0 || index >= count() || index == index_)
        return;
    stopZoomAnimation();
    index_ = index;
    pressed_ = false;
    dragged_ = false;
    clickTimer_.stop();
    setTransformation(QTransform());
    load();
}

void ImageViewer::stopZoomAnimation() {
    zoom_->stop();
    animationTarget_.reset();
}

// Works out the end transform first, then jumps or animates to it. The start is the transform on
// screen now, so a zoom asked for during another carries on from where the picture is.
void ImageViewer::zoomTo(qreal target, std::optional<QPointF> focal) {
    if (width() <= 0 || height() <= 0)
        return;
    const QTransform result = G::zoomTo(transform_, size(), target, focal);
    zoom_->stop();
    zoomFrom_ = transform_;
    zoomTarget_ = result;
    animationTarget_ = result;
    const int duration = AppTheme::movement(this, kZoomMs);
    if (duration == 0) {
        setTransformation(result);
        animationTarget_.reset();
        return;
    }
    zoom_->setDuration(duration);
    zoom_->start();
}

void ImageViewer::setTransformation(const QTransform &transform) {
    transform_ = transform;
    const qreal s = G::scaleOf(transform_);
    // scale_ follows only once the difference passes 0.001, so panning repaints without refreshing
    // the chrome. The comparison is with the stored value, so tiny steps add up until they count.
    if (std::abs(s - scale_) > 0.001) {
        scale_ = s;
        refreshChrome();
    }
    update();
}

QRectF ImageViewer::pictureOnScreen() const {
    // The size arrives with the decoded picture, so this stays empty while loading and after a
    // failure.
    if (!pixelSize_)
        return {};
    return transform_.mapRect(G::pictureRect(size(), *pixelSize_, count() >= 2));
}

QCoro::Task<> ImageViewer::save() {
    const ViewerImage *current = currentImage();
    if (!current || !current->canSave())
        co_return;
    // The worker thread gets its own copy, as the user may go to another image or close the viewer
    // meanwhile.
    const ViewerImage image = *current;
    QPointer<ImageViewer> self(this);
    const QString path = saveDialog()(this, G::suggestedSaveName(image.name));
    if (path.isEmpty())
        co_return;
    QWidget *host = parentWidget();
    // Reading and writing run off the UI thread; the answer is an error sentence or empty.
    QFuture<QString> writing = QtConcurrent::run([image, path]() -> QString {
        QByteArray bytes;
        if (image.bytes) {
            bytes = *image.bytes;
        } else {
            QFile in(*image.file);
            if (!in.open(QIODevice::ReadOnly))
                return in.errorString();
            bytes = in.readAll();
            // A failed read still returns the bytes it got, so only this check tells a cut-off
            // file from a whole one.
            if (in.error() != QFileDevice::NoError)
                return in.errorString();
        }
        // QSaveFile writes to a temporary file and replaces the target on commit, so an error on
        // the way leaves an existing file as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        if (out.write(bytes) != bytes.size())
            return out.errorString();
        if (!out.commit())
            return out.errorString();
        return {};
    });
    const QString error = co_await writing;
    // Closing the viewer does not stop the write; it only drops the message.
    if (!self || !self->open_)
        co_return;
    showToast(host, error.isEmpty() ? AppLocalizations::current().savedTheImage() : error);
}

void ImageViewer::hostResized() {
    layOutChrome();
    // A new size can leave the pan outside its bounds, and changes the fit the percentage includes.
    setTransformation(G::clampPan(transform_, size()));
    // setTransformation() refreshes the chrome only when the scale changes, so a resize at the
    // same zoom needs this call.
    refreshChrome();
}

void ImageViewer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(10, 10, 10, 242));
    if (failed_) {
        const ThemeData &theme = AppTheme::current();
        const QPointF centre = QRectF(rect()).center();
        AppIcons::paint(p, QRectF(centre.x() - 20, centre.y() - 34, 40, 40), AppIcons::brokenImage,
                        QColor(255, 255, 255, 160));
        p.setPen(QColor(255, 255, 255, 200));
        p.setFont(theme.text(TextRole::bodyMedium).font);
        p.drawText(QRectF(0, centre.y() + 16, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                   AppLocalizations::current().imageCouldNotBeShown());
        return;
    }
    if (picture_.isNull() || !pixelSize_)
        return;
    p.setRenderHint(QPainter::Antialiasing, scale_ <= 3);
    // Above 3× single pixels stay sharp; at 3 and below the picture is smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, scale_ <= 3);
    // The transform acts on top of the fitted rectangle, so the identity shows the whole fit.
    // pictureOnScreen() maps the same rectangle, which keeps click tests in step with the
    // painting.
    p.setTransform(transform_);
    p.drawImage(G::pictureRect(size(), *pixelSize_, count() >= 2), picture_);
}

void ImageViewer::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
        close();
        break;
    case Qt::Key_Left:
        goTo(index_ - 1);
        break;
    case Qt::Key_Right:
        goTo(index_ + 1);
        break;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_0:
        zoomTo(1);
        break;
    default:
        WindowOverlay::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImageViewer::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::BackButton) {
        close();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Freezes a running zoom where it is, so a drag starts from the picture as seen.
    stopZoomAnimation();
    setFocus();
    pressed_ = true;
    dragged_ = false;
    pressPosition_ = lastPosition_ = event->position();
}

void ImageViewer::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (!pressed_)
        return;
    // Small movements still count as a click. lastPosition_ stays at the press until the threshold
    // is passed, so the first drag step includes the distance held back and the picture catches up
    // with the pointer.
    if (!dragged_ && (event->position() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragged_ = true;
    clickTimer_.stop();
    const QPointF delta = event->position() - lastPosition_;
    lastPosition_ = event->position();
    // Multiplying the translation on the right applies it after the zoom, so the picture moves by
    // screen pixels at any scale.
    setTransformation(G::clampPan(transform_ * QTransform::fromTranslate(delta.x(), delta.y()), size()));
}

void ImageViewer::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (dragged_)
        return;
    // A click waits for the double-click time, so the first half of a double click closes nothing.
    pendingClick_ = event->position();
    clickTimer_.start();
}

void ImageViewer::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    clickTimer_.stop();
    // Qt sends the second press here instead of to mousePressEvent; with pressed_ false, the
    // release that follows starts no new click.
    pressed_ = false;
    if (event->button() != Qt::LeftButton || failed_)
        return;
    if (scale_ > 1.01)
        zoomTo(1);
    else
        zoomTo(G::kDoubleClickScale, event->position());
}

// Runs once the double-click time has passed. A click on the picture does nothing and one beside
// it closes; while the size is unknown there is no picture to hit, so the click closes.
void ImageViewer::handleClick(QPointF position) {
    if (!open_)
        return;
    if (pixelSize_ && pictureOnScreen().contains(position))
        return;
    close();
}

void ImageViewer::wheelEvent(QWheelEvent *event) {
    event->accept();
    if (failed_ || !pixelSize_)
        return;
    stopZoomAnimation();
    const QPoint steps = event->angleDelta();
    // Sideways scrolling counts only when there is no vertical part.
    const qreal amount = steps.y() != 0 ? steps.y() : steps.x();
    if (amount == 0)
        return;
    // One notch of a wheel (120) zooms by about a fifth; touchpads send smaller steps.
    const qreal factor = std::pow(2.0, amount / 120.0 * 0.25);
    setTransformation(G::zoomTo(transform_, size(), scale_ * factor, event->position()));
}

bool ImageViewer::event(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && !failed_ && pixelSize_) {
            stopZoomAnimation();
            // The gesture value is a relative change: 0.1 at scale 2 asks for 2.2.
            setTransformation(G::zoomTo(transform_, size(), scale_ * (1 + gesture->value()), gesture->position()));
        } else if (gesture->gestureType() == Qt::BeginNativeGesture) {
            stopZoomAnimation();
        }
        return true;
    }
    return WindowOverlay::event(event);
}

// Returns at once for an empty list or without a host. Otherwise the viewer deletes itself after
// closing, and as its destructor also sends closed() when the fade never finished, the caller
// resumes even if the window goes first.
QCoro::Task<> showImageViewer(QWidget *context, QList<ViewerImage> images, int initialIndex) {
    if (images.isEmpty() || !WindowOverlay::hostOf(context))
        co_return;
    auto *viewer = new ImageViewer(context, std::move(images), initialIndex);
    auto closed = qCoro(viewer, &ImageViewer::closed);
    co_await closed;
}

}  // namespace pelto
