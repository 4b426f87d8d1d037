#pragma once
// A TeX formula drawn into an image from the SVG that MathJax writes for it. MathJax measures in
// thousandths of an em and flips its y axis, so the viewBox says both the size at a font size and
// where the baseline lies: its top is the height above the baseline.

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace pelto {

struct MathStyle {
    qreal pixelSize = 16;  // the size of the text around the formula
    QColor color = Qt::black;
    qreal devicePixelRatio = 1;

    bool operator==(const MathStyle &) const = default;
};

struct MathImage {
    QImage image;        // carries the device pixel ratio
    QSizeF size;         // in logical pixels
    qreal baseline = 0;  // logical pixels from the top, for placing the formula in running text
};

// Larger formulas are not drawn (their source is shown instead): an image of that size would cost
// more memory than a reply is worth.
inline constexpr qreal kLargestMathSide = 8192;

// The formula in `svg` drawn in the style's colour (colours the TeX chose itself stay) at the
// style's size; none when the SVG is not MathJax's or the image would be too large.
std::optional<MathImage> drawMathSvg(const QString &svg, const MathStyle &style);

}  // namespace pelto
