#pragma once
// One stretch of a reply's reasoning as a foldable line: a header that says whether the model still
// thinks or how long it thought, while streaming a preview of its newest thought, and the whole text
// when opened. Folded by default; being opened survives new text and the end of streaming.

#include <chrono>
#include <memory>

#include "features/chat/ui/transcript/painted_button.h"
#include "features/chat/ui/transcript/text_block_element.h"
#include "shared/models/reasoning.h"

namespace pelto {

// "{s}s" under a minute, else "{m}m {ss}s"; whole seconds, cut towards zero, and no hours.
QString formatDuration(std::chrono::milliseconds duration);

// The last line of `text` that is not blank, trimmed; empty when there is none.
QString reasoningPreview(const QString &text);

class ReasoningView : public PaintedElement, private PaintedElementHost {
public:
    ReasoningView(const Reasoning &reasoning, bool streaming);

    // The same record grown or ended; keeps whether it is open.
    void update(const Reasoning &reasoning, bool streaming);
    const Reasoning &reasoning() const { return reasoning_; }
    bool streaming() const { return streaming_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QString headerLabel() const;
    // Empty unless streaming and folded.
    QString previewLine() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override {
        return expanded_ && body_ && bodyRect_.contains(point) ? textAtPart(*body_, point, bodyRect_.topLeft())
                                                               : std::nullopt;
    }
    QString selectedText() const override;
    void clearSelection() override;

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    void refreshHeader();

    Reasoning reasoning_;
    bool streaming_;
    bool expanded_ = false;
    PaintedButton header_;
    std::unique_ptr<TextBlockElement> body_;  // made when first opened
    QRect previewRect_;
    QRect bodyRect_;
    int width_ = 0;
};

}  // namespace pelto
