#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace pelto {

// The keyboard focus ring of the whole app: one frame that follows the focused control and draws a
// 2 px ring in the theme's focus colour around it, in the control's own shape, so a keyboard user
// always sees where Enter goes. Focus taken with the mouse hides it, as the pointer already shows
// where the user is. AppStyle draws the ring; a control names its corner radius in the
// "focusRadius" property when the style can't tell it from the control's kind (999 gives a pill).
class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject *parent = nullptr);

    // The corner radius of the ring around `control`, measured at the control's own edge.
    static qreal radiusFor(const QWidget *control);
    // Whether the ring follows focus into `widget`.
    static bool wants(const QWidget *widget);
    // The control the ring surrounds now, or null while it is hidden.
    QWidget *target() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QFocusFrame> frame_;
};

}  // namespace pelto
