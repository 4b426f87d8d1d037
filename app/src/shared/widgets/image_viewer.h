#pragma once

#include "shared/widgets/viewer_image.h"
#include "shared/widgets/window_overlay.h"

#include <QImage>
#include <QTimer>
#include <QTransform>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QNetworkAccessManager;
class QVariantAnimation;

namespace pelto {

class FadeScaleEffect;
class IconButton;
class ProgressSpinner;
class ViewerThumbnailStrip;
class WindowDragArea;

// The full-window image viewer: one image at a time over a dark backdrop, with zoom and pan,
// a thumbnail strip and previous and next buttons for several images, the image's name, size and
// position, saving and closing by click, button or key. It keeps its own copy of the list; an empty
// list opens the viewer in its failure state, with nothing to save or go to.
class ImageViewer : public WindowOverlay {
    Q_OBJECT
public:
    // Asks where to save; an empty answer cancels. Replaceable so saving can run without a dialog.
    using SaveDialog = std::function<QString(QWidget *parent, const QString &suggestedName)>;

    ImageViewer(QWidget *context, QList<ViewerImage> images, int initialIndex = 0);
    ~ImageViewer() override;

    static void setSaveDialog(SaveDialog dialog);

    int index() const { return index_; }
    int count() const { return int(images_.size()); }
    QTransform transformation() const { return transform_; }
    qreal scale() const { return scale_; }
    std::optional<QSize> pixelSize() const { return pixelSize_; }
    std::optional<qint64> byteSize() const { return byteSize_; }
    bool failed() const { return failed_; }
    bool isOpen() const { return open_; }
    bool animating() const;
    // Where the picture lies on screen now, under the current zoom (empty while its size is unknown).
    QRectF pictureOnScreen() const;

    // The actions of the bar and keys.
    void goTo(int index);
    void zoomTo(qreal target, std::optional<QPointF> focal = std::nullopt);
    void zoomIn() { zoomTo(scale_ * 1.5); }
    void zoomOut() { zoomTo(scale_ / 1.5); }
    QCoro::Task<> save();
    void close();

    // Controls, for tests and for the gallery.
    IconButton *button(const QString &name) const;
    QPushButton *percentButton() const { return percent_; }
    QString infoText() const;
    QString percentText() const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void hostResized() override;

private:
    void buildBar();
    void layOutChrome();
    void refreshChrome();
    QCoro::Task<> load();
    void setTransformation(const QTransform &transform);
    void stopZoomAnimation();
    void handleClick(QPointF position);
    void openAnimated();
    // The image shown, or none when the list is empty.
    const ViewerImage *currentImage() const;

    QList<ViewerImage> images_;
    int index_;
    QTransform transform_;
    qreal scale_ = 1;
    std::optional<QSize> pixelSize_;
    std::optional<qint64> byteSize_;
    bool failed_ = false;
    bool open_ = true;
    bool closedSent_ = false;
    quint64 generation_ = 0;  // bumps on every image change so late results know they are stale
    QImage picture_;

    QVariantAnimation *zoom_;
    QTransform zoomFrom_, zoomTarget_;
    std::optional<QTransform> animationTarget_;

    // Pointer state of one gesture.
    bool pressed_ = false;
    bool dragged_ = false;
    QPointF pressPosition_, lastPosition_;
    QTimer clickTimer_;
    QPointF pendingClick_;

    qreal appear_ = 1;  // 0 → 1 while opening, 1 → 0 while closing: opacity, and scale from 0.96
    QVariantAnimation *appearance_;
    FadeScaleEffect *appearEffect_ = nullptr;

    WindowDragArea *bar_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *info_ = nullptr;
    QPushButton *percent_ = nullptr;
    IconButton *zoomOutButton_ = nullptr, *zoomInButton_ = nullptr;
    IconButton *saveButton_ = nullptr, *closeButton_ = nullptr;
    IconButton *previous_ = nullptr, *next_ = nullptr;
    ViewerThumbnailStrip *strip_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    QNetworkAccessManager *network_;
};

// Opens the viewer over the whole window of `context` and completes when it closes.
QCoro::Task<> showImageViewer(QWidget *context, QList<ViewerImage> images, int initialIndex = 0);

}  // namespace pelto
