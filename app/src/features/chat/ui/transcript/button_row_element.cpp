/*
 * Passes pointer events to the buttons a subclass lists and asks for a repaint when one of them
 * reports a change. Presses and releases stop at the first button that takes them, while moves and
 * leaves go to all of them.
 */
#include "features/chat/ui/transcript/button_row_element.h"

namespace pelto {

std::vector<const PaintedButton *> ButtonRowElement::buttons() const {
    // The cast selects the non-const overload that subclasses implement. Without it this function
    // would call itself without end.
    const std::vector<PaintedButton *> all = const_cast<ButtonRowElement *>(this)->buttons();
    return {all.begin(), all.end()};
}

bool ButtonRowElement::mousePress(QMouseEvent &, QPoint point) {
    for (PaintedButton *button : buttons())
        if (button->press(point)) {
            requestRepaint();
            return true;
        }
    return false;
}

bool ButtonRowElement::mouseMove(QMouseEvent &, QPoint point) {
    bool over = false;
    bool changed = false;
    for (PaintedButton *button : buttons()) {
        // No early exit here: the button the pointer has just left must also hear of the move to
        // drop its hover look.
        changed |= button->hover(point);
        over |= button->contains(point) && button->usable();
    }
    if (changed)
        requestRepaint();
    return over;
}

bool ButtonRowElement::mouseRelease(QMouseEvent &, QPoint point) {
    for (PaintedButton *button : buttons())
        // The action may replace this row's contents; nothing is read after it runs.
        if (button->release(point)) {
            requestRepaint();
            return true;
        }
    return false;
}

void ButtonRowElement::mouseLeave() {
    bool changed = false;
    for (PaintedButton *button : buttons())
        changed |= button->leave();
    if (changed)
        requestRepaint();
}

QString ButtonRowElement::toolTipAt(QPoint point) const {
    // Unlike the cursor, the tooltip also shows over a button that cannot be used.
    for (const PaintedButton *button : buttons())
        if (button->contains(point))
            return button->toolTip;
    return {};
}

std::optional<Qt::CursorShape> ButtonRowElement::cursorAt(QPoint point) const {
    for (const PaintedButton *button : buttons())
        if (button->contains(point) && button->usable())
            return Qt::PointingHandCursor;
    return std::nullopt;
}

}  // namespace pelto
