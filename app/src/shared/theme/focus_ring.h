#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace pelto {

// The keyboard focus ring of the whole app: one frame that follows the focused control and draws a
// ring (2 px, 3 in the high-contrast themes) in the theme's focus colour around it, in the control's
// own shape, so a keyboard user always sees where Enter goes. The ring is for the keyboard only:
// focus taken with the mouse hides it, as the pointer already shows where the user is; a window
// that opens shows none until a key moves the focus; focus that the program moves shows it when the
// last thing the user pressed was a key. AppStyle draws the ring; a control names its corner radius in
// the "focusRadius" property when the style can't tell it from the control's kind (999 gives a pill).
class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject *parent = nullptr);

    // The corner radius of the ring around `control`, measured at the control's own edge.
    static qreal radiusFor(const QWidget *control);
    // How far the control's visible outline lies inside its rectangle.
    static QMargins insetsFor(const QWidget *control);
    // Whether the ring follows focus into `widget`.
    static bool wants(const QWidget *widget);
    // The control the ring surrounds now, or null while it is hidden.
    QWidget *target() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QFocusFrame> frame_;
    QPointer<QWidget> ringed_;   // the control that showed the ring last
    bool keyboardLast_ = false;  // whether a key was pressed after the last mouse press
};

}  // namespace pelto
