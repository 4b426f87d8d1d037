/*
 * Builds the plan card's parts inside the shared frame: heading, plan and, when there is an
 * approve action, a footer. The constructor and update both store the action first and then call
 * build, which reads it to choose between the two looks. The column owns the parts, while plan_
 * and footer_ only point into it, so they have to change whenever the parts do.
 */
#include "features/chat/ui/plan/plan_card.h"

#include "features/chat/ui/plan/plan_marks.h"
#include "features/chat/ui/tool/tool_call_details.h"
#include "l10n/plan_texts.h"
#include "shared/theme/app_icons.h"

namespace pelto {

namespace {
constexpr int kPlanCardPlanBottom = 12;
}  // namespace

PlanCard::PlanCard(std::unique_ptr<PaintedElement> plan, std::function<void()> onApprovePlan)
    : onApprovePlan_(std::move(onApprovePlan)) {
    build(std::move(plan));
}

PlanCard::~PlanCard() = default;

void PlanCard::update(std::unique_ptr<PaintedElement> plan, std::function<void()> onApprovePlan) {
    onApprovePlan_ = std::move(onApprovePlan);
    build(std::move(plan));
}

// Finds the inset that holds the plan and takes the plan out of it, leaving the emptied inset in
// the column. plan_ is cleared because the caller now owns the element.
std::unique_ptr<PaintedElement> PlanCard::takePlan() {
    ElementColumn &parts = column();
    for (std::size_t i = 0; i < parts.count(); ++i)
        if (auto *inset = dynamic_cast<ToolCallDetails *>(parts.at(i)); inset && &inset->child() == plan_) {
            plan_ = nullptr;
            return inset->takeChild();
        }
    return nullptr;
}

void PlanCard::build(std::unique_ptr<PaintedElement> plan) {
    ElementColumn &parts = column();
    while (parts.count() > 0)
        parts.take(parts.count() - 1);
    // The old footer went with the parts taken out above, so the pointer must not outlive them.
    footer_ = nullptr;
    const PlanTexts texts = PlanTexts::current();
    parts.add(std::make_unique<PanelHeading>(PlanIcons::plan, texts.plan));
    // The pointer is read before the move below empties `plan`.
    plan_ = plan.get();
    // The whole plan shows: only a tool's output and diffs stop at a height and scroll inside.
    parts.add(std::make_unique<ToolCallDetails>(std::move(plan), false, kPadX, 0, 0), 4);
    const bool approvable = bool(onApprovePlan_);
    setWaiting(approvable);
    if (approvable) {
        // The action is read when the button is pressed, so an update that gives a new one needs no
        // new footer.
        auto footer =
            std::make_unique<PanelFooter>(texts.changePlanHint, AppIcons::check, texts.approveAndImplement, [this] {
                if (onApprovePlan_)
                    onApprovePlan_();
            });
        footer_ = footer.get();
        parts.add(std::move(footer), kPlanCardPlanBottom);
        parts.setBottomSpace(0);
    } else {
        // Without a footer the same 12 pixels go to the column's bottom space, so the plan doesn't
        // touch the outline.
        parts.setBottomSpace(kPlanCardPlanBottom);
    }
}

// The button's rectangle is in footer coordinates and is moved by the footer's place in the card.
// Both come from the last measuring, so call heightForWidth first.
QRect PlanCard::approveRect() const {
    for (std::size_t i = 0; i < column().count(); ++i)
        if (column().at(i) == footer_)
            return footer_->button().rect().translated(partOrigin(i));
    return {};
}

}  // namespace pelto
