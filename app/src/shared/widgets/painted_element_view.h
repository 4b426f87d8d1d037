#pragma once
// A widget that shows one painted element on its own, for places that are not a virtualised list:
// a card, the gallery, tests that drive an element with real mouse events. It measures the element
// for its width, paints it, hands it the pointer and shows its cursor and tooltips.

#include <QWidget>
#include <functional>
#include <memory>

#include "shared/widgets/painted_element.h"

class QMenu;

namespace pelto {

class PaintedElementView : public QWidget, private PaintedElementHost {
    Q_OBJECT
public:
    explicit PaintedElementView(std::unique_ptr<PaintedElement> element, QWidget *parent = nullptr);
    ~PaintedElementView() override;

    PaintedElement &element() const { return *element_; }
    // Builds the menu shown on a right click; none shows nothing.
    void setContextMenuBuilder(std::function<QMenu *()> builder) { menuBuilder_ = std::move(builder); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void elementNeedsRepaint(PaintedElement &element) override;
    void elementNeedsLayout(PaintedElement &element) override;
    void updateCursor(QPoint at);

    std::unique_ptr<PaintedElement> element_;
    std::function<QMenu *()> menuBuilder_;
};

}  // namespace pelto
