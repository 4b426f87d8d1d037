#pragma once
// A button drawn inside a painted element: an icon, a label or both on the app's continuous shape,
// with hover and pressed states. The element that holds it places it and forwards pointer input.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

#include "features/git/git_view_layouts.h"

class QPainter;

namespace pelto {

class PaintedButton {
public:
    char16_t glyph = 0;
    int iconSize = 18;
    QString label;
    QString toolTip;
    QFont font;
    QColor color;
    QColor fill;  // a filled (tonal) button's own background; none for a flat one
    bool enabled = true;
    std::function<void()> action;

    // The button's size for its content: square around an icon alone, else icon, gap and label.
    QSize naturalSize() const;
    void setRect(const QRect &rect) { rect_ = rect; }
    const QRect &rect() const { return rect_; }
    bool contains(QPoint point) const { return rect_.contains(point); }
    bool usable() const { return enabled && action != nullptr; }

    void paint(QPainter &painter) const;
    // Pointer input in the holder's coordinates; each answers whether the holder must repaint.
    bool hover(QPoint point);
    bool leave();
    bool press(QPoint point);
    // Runs the action when the press ends over the button; true when it was pressed.
    bool release(QPoint point);

private:
    QRect rect_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The switch between unified and side-by-side diffs, for the layout `shown` now: its glyph and
// tooltip name the other layout.
PaintedButton diffLayoutToggle(DiffLayout shown, std::function<void()> toggle);

}  // namespace pelto
