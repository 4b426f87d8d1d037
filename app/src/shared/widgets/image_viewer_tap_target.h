#pragma once

#include "shared/widgets/viewer_image.h"

#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace pelto {

// Makes a thumbnail open the image viewer: a zoom-in pointer, a dark veil with a round badge while
// hovered, and a click that opens the viewer at this image.
class ImageViewerTapTarget : public QWidget {
    Q_OBJECT
public:
    ImageViewerTapTarget(QList<ViewerImage> images, int index, qreal radius, bool tooltip, QWidget *child,
                         QWidget *parent = nullptr);

    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Veil;
    void setHovered(bool hovered);

    QList<ViewerImage> images_;
    int index_;
    qreal radius_;
    bool hovered_ = false;
    qreal veilOpacity_ = 0;
    QTimer tooltipTimer_;
    Veil *veil_;
    QVariantAnimation *fade_;
};

}  // namespace pelto
