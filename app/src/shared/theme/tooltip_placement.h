#pragma once

#include <QObject>

class QWidget;

namespace pelto {

// Places the tooltip of a control just below it, centred on it, instead of where the pointer rests:
// Qt puts a tooltip a cursor's height below the pointer, which covers the lower part of a button
// whenever the pointer rests low on it. A tall or wide target (a picture, a long row) keeps its
// tooltip near the pointer instead. Installed once on the application.
class TooltipPlacement : public QObject {
    Q_OBJECT
public:
    explicit TooltipPlacement(QObject *parent = nullptr);

    // The gap between a control's lower edge and its tooltip's body.
    static constexpr int kGap = 6;
    // Where the body of a tooltip of `bodySize` goes for a target at `target` (global coordinates),
    // hovered at `pointer`, on a screen whose free area is `screen`.
    static QPoint bodyPosition(const QRect &target, const QPoint &pointer, const QSize &bodySize, const QRect &screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace pelto
