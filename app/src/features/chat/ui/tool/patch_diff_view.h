#pragma once
// The diff of a patch split per file: each file's path with a "New" or "Deleted" mark over its own
// diff view. A text that names no file is shown whole in one diff view.

#include <memory>

#include "features/chat/ui/transcript/element_column.h"
#include "features/git/git_view_layouts.h"

namespace pelto {

class PatchDiffView : public PaintedElement, private PaintedElementHost {
public:
    explicit PatchDiffView(const QString &diff, DiffLayout layout = DiffLayout::unified);

    void setLayout(DiffLayout layout);
    // The files' header lines as shown: path, then the mark when there is one.
    QStringList headers() const { return headers_; }
    const ElementColumn &column() const { return column_; }

    int heightForWidth(int width) override { return column_.heightForWidth(width); }
    void paint(QPainter &painter, const QRect &clip) override { column_.paint(painter, clip); }
    void unloadHeavyPart() override { column_.unloadHeavyPart(); }
    void setShownSpan(int top, int bottom) override { column_.setShownSpan(top, bottom); }
    bool mousePress(QMouseEvent &event, QPoint point) override { return column_.mousePress(event, point); }
    bool mouseMove(QMouseEvent &event, QPoint point) override { return column_.mouseMove(event, point); }
    bool mouseRelease(QMouseEvent &event, QPoint point) override { return column_.mouseRelease(event, point); }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override { return column_.mouseDoubleClick(event, point); }
    void mouseLeave() override { column_.mouseLeave(); }
    bool wheel(QWheelEvent &event, QPoint point) override { return column_.wheel(event, point); }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override { return column_.cursorAt(point); }
    QString selectedText() const override { return column_.selectedText(); }
    void clearSelection() override { column_.clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }

    ElementColumn column_;
    QStringList headers_;
};

}  // namespace pelto
