#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace pelto {

// The app's icon button: one glyph of the icon font on a continuous(8) shape that shows hover and
// the selected state. Colours follow the theme unless fixed ones are given (for dark overlays).
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(char16_t glyph, const QString &toolTip = {}, QWidget *parent = nullptr, int iconSize = 20);

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return glyph_; }
    void setIconSize(int size);
    // Turned left to right under a right-to-left layout, for arrows that point along the reading.
    void setMirrored(bool mirrored);
    // Turned left to right in every layout, for a picture used the other way round.
    void setFlipped(bool flipped);
    // Fixed colours in place of the theme's: the glyph, and the shape's fill under the pointer.
    void setFixedColors(const QColor &foreground, const QColor &hover);
    // The corner radius; 999 gives a circle.
    void setRadius(qreal radius);
    void setBackground(const QColor &background);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t glyph_;
    int iconSize_;
    bool mirrored_ = false;
    bool flipped_ = false;
    bool hovered_ = false;
    qreal radius_ = 8;
    QColor fixedForeground_, fixedHover_, background_;
    qreal fade_ = 1;  // whole-button opacity of fixed-colour buttons: 1 enabled, 0.35 disabled
    QVariantAnimation *fadeAnimation_;
};

}  // namespace pelto
