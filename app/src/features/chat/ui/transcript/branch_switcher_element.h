#pragma once
// The versions of a message where the chat forked: previous, "{position}/{count}", next. Without a
// switch action (while the chat runs) both buttons are disabled.

#include <functional>

#include "features/chat/ui/transcript/button_row_element.h"

namespace pelto {

class BranchSwitcherElement : public ButtonRowElement {
public:
    BranchSwitcherElement(qint64 index, qint64 count, std::function<void(qint64)> switchTo);

    QString label() const;
    bool previousEnabled() const { return previous_.usable(); }
    bool nextEnabled() const { return next_.usable(); }
    // Both buttons and the label between them.
    int naturalWidth() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

protected:
    std::vector<PaintedButton *> buttons() override { return {&previous_, &next_}; }

private:
    qint64 index_;
    qint64 count_;
    PaintedButton previous_;
    PaintedButton next_;
    QRect labelRect_;
};

}  // namespace pelto
