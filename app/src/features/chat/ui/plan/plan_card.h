#pragma once
// The plan the agent puts up for approval, as a card of its reply: a heading, the plan as the reply's
// markdown and, while the plan may be approved, a footer with a hint and "Approve and implement".
// Given no action the card is read-only and drawn with the ordinary outline.

#include <functional>
#include <memory>

#include "features/chat/ui/plan/panel_frame.h"

namespace pelto {

class PlanCard : public PanelFrame {
public:
    // `plan` is the plan text already made into reply markdown; `onApprovePlan` may be unset.
    PlanCard(std::unique_ptr<PaintedElement> plan, std::function<void()> onApprovePlan);
    ~PlanCard() override;

    void update(std::unique_ptr<PaintedElement> plan, std::function<void()> onApprovePlan);
    // Gives up the plan's view, so that a new text of the same plan reuses its laid-out blocks. The
    // card is only good for update() after this.
    std::unique_ptr<PaintedElement> takePlan();

    PaintedElement *plan() const { return plan_; }
    // The footer while the plan may be approved; null otherwise.
    const PanelFooter *footer() const { return footer_; }
    // The approve button in the card's coordinates; empty without the footer.
    QRect approveRect() const;

private:
    void build(std::unique_ptr<PaintedElement> plan);

    std::function<void()> onApprovePlan_;
    PaintedElement *plan_ = nullptr;
    PanelFooter *footer_ = nullptr;
};

}  // namespace pelto
