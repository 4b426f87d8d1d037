#pragma once
// The activity line at the end of a running reply: the animated mark, a short label and the muted
// extras (how long it has run, and a hint such as how to stop it). The mark and the label's shimmer
// repaint every frame; the texts change once a second.

#include <QPointer>
#include <memory>

#include "features/chat/ui/transcript/activity_clock.h"
#include "features/chat/ui/transcript/activity_mark.h"
#include "features/chat/ui/transcript/text_block_element.h"

namespace pelto {

// The extras after the label: the elapsed time once more than two whole seconds have passed, then
// the detail, joined with " · ".
QString activityExtras(qint64 shownSeconds, const QString &detail);

class TypingIndicator : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kMarkSize = 20;

    TypingIndicator(QString label, QString detail, AgentActivity activity);
    ~TypingIndicator() override;

    // A new label or activity keeps the clock running.
    void update(QString label, QString detail, AgentActivity activity);
    void setReduceMotion(bool reduce);
    ActivityClock &clock() { return *clock_; }
    AgentActivity activity() const { return activity_; }
    QString extras() const;
    const TextBlockElement &labelText() const { return *label_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    QString toolTipAt(QPoint point) const override;

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    bool shimmers() const;
    void styleLabel();

    QString labelText_;
    QString detail_;
    AgentActivity activity_;
    std::unique_ptr<TextBlockElement> label_;
    std::unique_ptr<ActivityClock> clock_;
    QRect markRect_;
    QRect labelRect_;
    QRect extrasRect_;
};

}  // namespace pelto
