#pragma once
// Which planning card a reply's tool call shows in place of its tool card: the plan card for a
// proposed plan, the question card for asked questions and the task list for an updated list, and
// which of them may act. A call that failed, or whose input does not read, keeps its tool card.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "shared/models/tool_call.h"
#include "shared/widgets/painted_element.h"

namespace pelto {

struct PlanPanelInputs {
    const ToolCall *call = nullptr;  // lives as long as the message that holds it
    bool generating = false;         // the reply is still being written
    // The user's answers message that followed the reply, when there is one.
    std::optional<QString> answerText;
    // Given only on the chat's last message while it is idle.
    std::function<void()> onApprovePlan;
    std::function<void(const QString &answers)> onAnswerQuestions;
};

// Whether the call shows a planning card, and the card when a new one is made. Given the card shown for
// the same call before, it brings that one up to date instead (and makes none), so a question card
// keeps its picks and typed words and a plan its laid-out text.
struct PlanPanel {
    bool shows = false;
    std::unique_ptr<PaintedElement> made;
};
PlanPanel planPanelFor(const PlanPanelInputs &inputs, PaintedElement *previous);
// The card for the call, or null when the call shows as a tool card; `previous` as above.
std::unique_ptr<PaintedElement> planPanelFor(const PlanPanelInputs &inputs,
                                             std::unique_ptr<PaintedElement> previous = nullptr);

}  // namespace pelto
