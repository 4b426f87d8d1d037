#pragma once
// The error row under a chat whose last request failed: an error icon, the error (selectable, at most
// six lines) and a Retry button that is always enabled.

#include <functional>
#include <memory>

#include "features/chat/ui/transcript/painted_button.h"
#include "features/chat/ui/transcript/text_block_element.h"

namespace pelto {

class MessageErrorElement : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kMaxLines = 6;

    MessageErrorElement(const QString &error, std::function<void()> retry);

    const TextBlockElement &text() const { return *text_; }
    // Presses Retry as a pointer would.
    void retry() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { text_->unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString selectedText() const override { return text_->selectedText(); }
    void clearSelection() override { text_->clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }

    std::unique_ptr<TextBlockElement> text_;
    PaintedButton retry_;
    QRect box_;
    QRect textRect_;
};

}  // namespace pelto
