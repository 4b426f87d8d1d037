#pragma once

#include <QProxyStyle>

namespace pelto {

// The app's style under its style sheet: the desktop-neutral Fusion look with the theme's timings
// (tooltips after 500 ms; tooltips and menus keep rounded corners even without a compositor).
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace pelto
