#pragma once
// A painted element whose only input is a few painted buttons: it hands the pointer to them, shows
// their tooltips and the pointing hand over the usable ones. The dividers, the branch switcher and
// the copy button are such elements.

#include <vector>

#include "features/chat/ui/transcript/painted_button.h"
#include "shared/widgets/painted_element.h"

namespace pelto {

class ButtonRowElement : public PaintedElement {
public:
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    QString toolTipAt(QPoint point) const override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;

protected:
    // The buttons, in the element's coordinates.
    virtual std::vector<PaintedButton *> buttons() = 0;
    std::vector<const PaintedButton *> buttons() const;
};

}  // namespace pelto
