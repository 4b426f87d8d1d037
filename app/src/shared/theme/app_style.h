#pragma once

#include <QMargins>
#include <QProxyStyle>
#include <optional>

namespace pelto {

// The app's style under its style sheet: the desktop-neutral Fusion look with the theme's timings
// (tooltips after 500 ms), pop-up windows with antialiased corners under a compositor and clean
// square ones without, and the parts a style sheet can't draw from the theme's roles: check
// boxes, radio buttons and the focus ring.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();
    // True when a compositor blends translucent windows, so pop-ups can have soft corners and shadows.
    static bool translucentPopups();
    // Decides the answer above instead of the window system (nullopt asks it again); for tests,
    // before a theme is installed.
    static void setTranslucentPopups(std::optional<bool> translucent);
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace pelto
