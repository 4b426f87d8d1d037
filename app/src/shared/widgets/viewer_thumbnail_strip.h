#pragma once

#include "shared/widgets/viewer_image.h"

#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace pelto {

// The image viewer's strip of 44 by 44 thumbnails: the current one framed and fully opaque, the
// others dimmed; a click goes to that image.
class ViewerThumbnailStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumb = 44;
    static constexpr int kGap = 8;
    static constexpr int kPadding = 6;

    ViewerThumbnailStrip(const QList<ViewerImage> &images, int current, QWidget *parent);
    void setCurrent(int index);
    QSize sizeHint() const override;
    // The thumbnail under a point, or -1.
    int indexAt(const QPoint &point) const;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF thumbRect(int index) const;
    QCoro::Task<> load(int index);

    QList<ViewerImage> images_;
    QList<QImage> pictures_;
    QList<bool> failed_;
    int current_;
    int previous_;
    qreal frameProgress_ = 1;  // 0 → 1 while the frame moves to the current thumbnail
    QVariantAnimation *frame_;
};

}  // namespace pelto
