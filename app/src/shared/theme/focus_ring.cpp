#include "shared/theme/focus_ring.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include "shared/widgets/editable_text.h"

namespace pelto {

namespace {

// A ring around a large view (a list, a transcript) would only frame the window's content.
constexpr int kTallestRinged = 120;

// A field the user types in shows the focus with its own border and its cursor.
bool isTextField(const QWidget *widget) {
    if (isEditableText(widget))
        return true;
    if (qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// One of a set of buttons of which one is checked: Qt keeps only the checked one a Tab stop and moves
// the focus among the rest with the arrow keys, taking the Tab stop away just before it arrives.
bool isExclusiveChoice(const QWidget *widget) {
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return button && button->isCheckable() &&
           (button->autoExclusive() || (button->group() && button->group()->exclusive()));
}

}  // namespace

FocusRing::FocusRing(QObject *parent) : QObject(parent) {}

bool FocusRing::wants(const QWidget *widget) {
    if (!widget || widget->isWindow() || !(widget->focusPolicy() & Qt::TabFocus || isExclusiveChoice(widget)))
        return false;
    if (widget->height() > kTallestRinged || isTextField(widget))
        return false;
    if (widget->property("focusRadius").isValid())
        return true;
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget);
}

qreal FocusRing::radiusFor(const QWidget *control) {
    const QVariant named = control->property("focusRadius");
    if (named.isValid())
        return named.toReal();
    // The radii the style sheet gives each kind of control.
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
        return 6;
    if (qobject_cast<const QToolButton *>(control))
        return 8;
    const QString variant = control->property("variant").toString();
    if (variant == QLatin1String("chip"))
        return 999;
    // A middle segment is square, but a square ring around it reads as a box drawn on the group; a
    // ring radius of 6 is as round as it gets without cutting across the segment's corners.
    if (control->property("segment").toString() == QLatin1String("middle"))
        return 4;
    return 10;
}

QMargins FocusRing::insetsFor(const QWidget *control) {
    // Chips stand 32 high in a 36 high box, so they line up with the other controls in a row.
    if (control->property("variant").toString() == QLatin1String("chip"))
        return {0, 2, 0, 2};
    return {};
}

QWidget *FocusRing::target() const { return frame_ ? frame_->widget() : nullptr; }

bool FocusRing::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        keyboardLast_ = true;
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        keyboardLast_ = false;
        return false;
    case QEvent::FocusIn:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    bool keyboard = false;
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        keyboard = true;
        break;
    case Qt::ActiveWindowFocusReason:
        // A window that comes back shows the ring only where it was when the window went; one that
        // opens shows none until a key is pressed.
        keyboard = widget == ringed_;
        break;
    case Qt::MouseFocusReason:
        break;
    default:
        // Focus moved by the program, as a dialog opens or a pop-up closes: a ring when the user is
        // working with the keys.
        keyboard = keyboardLast_;
        break;
    }
    if (!keyboard || !wants(widget)) {
        if (frame_)
            frame_->setWidget(nullptr);
        ringed_ = nullptr;
        return false;
    }
    ringed_ = widget;
    // The frame lives among the control's siblings, so it goes when they go; make a new one then.
    if (!frame_)
        frame_ = new QFocusFrame(widget);
    frame_->setWidget(widget);
    return false;
}

}  // namespace pelto
