#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace pelto {

// A draggable divider between two panes. It keeps no size: the owner applies each movement.
class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    // vertical: between panes stacked on top of each other, dragged up and down;
    // horizontal: between panes side by side, dragged left and right.
    enum class Axis { vertical, horizontal };

    ResizeHandle(Axis axis, std::function<void(qreal)> onDrag, std::function<void()> onDragEnd = {},
                 std::function<void()> onDoubleTap = {}, QWidget *parent = nullptr);

    bool hovered() const { return hovered_; }
    bool dragging() const { return dragging_; }
    // The visible line's thickness and colour as they are drawn now.
    qreal lineThickness() const;
    QColor lineColor() const;

    QSize sizeHint() const override;
    // How long the pointer rests on the handle before its tooltip shows; the app's usual delay when
    // unset. A handle is passed on the way to the pane beside it, so its hint waits longer.
    void setToolTipDelay(int ms) { toolTipDelay_ = ms; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setActive(bool hovered, bool dragging);
    qreal along(const QPointF &point) const;

    Axis axis_;
    std::function<void(qreal)> onDrag_;
    std::function<void()> onDragEnd_, onDoubleTap_;
    bool hovered_ = false, dragging_ = false;
    qreal lastPosition_ = 0;
    qreal emphasis_ = 0;  // 0 at rest, 1 hovered or dragged; animated
    int toolTipDelay_ = 0;
    QElapsedTimer hoveredFor_;
    QTimer *toolTipTimer_ = nullptr;
    QVariantAnimation *animation_;
};

}  // namespace pelto
