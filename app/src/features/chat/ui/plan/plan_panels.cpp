/*
 * Chooses the planning card for a tool call by trying it as a plan, then as questions, then as a
 * task list; a call that fits none yields no panel. A previous card of the fitting type is updated
 * in place, otherwise a new one is made. Cards may act only through the callbacks passed on here,
 * which are withheld while the reply is being written.
 */
#include "features/chat/ui/plan/plan_panels.h"

#include "agent/tools/plan_tools.h"
#include "agent/tools/todo_list.h"
#include "agent/tools/user_questions.h"
#include "features/chat/ui/plan/plan_card.h"
#include "features/chat/ui/plan/question_card.h"
#include "features/chat/ui/plan/todo_list_view.h"
#include "features/chat/ui/transcript/reply_text_element.h"

namespace pelto {

namespace {

bool failed(const ToolCall &call) { return call.output && call.output->is_object() && call.output->contains("error"); }

// Unreadable input and an empty list both end as nullopt, so the exception never leaves this
// function.
std::optional<std::vector<tools::TodoItem>> todosIn(const ToolCall &call) {
    if (!call.hasName() || call.name() != QLatin1String(tools::kUpdateTodosName))
        return std::nullopt;
    try {
        std::vector<tools::TodoItem> items = tools::parseTodos(call.input());
        if (items.empty())
            return std::nullopt;
        return items;
    } catch (const tools::PlanInputError &) {
        return std::nullopt;
    }
}

}  // namespace

PlanPanel planPanelFor(const PlanPanelInputs &inputs, PaintedElement *previous) {
    const ToolCall &call = *inputs.call;
    if (failed(call))
        return {};
    if (const std::optional<QString> plan = tools::planOf(call); plan && !plan->trimmed().isEmpty()) {
        std::function<void()> approve;
        // Otherwise `approve` stays empty, and the plan shows without its footer.
        if (tools::isProposedPlan(call) && !inputs.generating)
            approve = inputs.onApprovePlan;
        if (auto *card = dynamic_cast<PlanCard *>(previous)) {
            card->update(makeReplyTextElement(*plan, card->takePlan()), std::move(approve));
            return {true, nullptr};
        }
        return {true, std::make_unique<PlanCard>(makeReplyTextElement(*plan), std::move(approve))};
    }
    if (std::optional<std::vector<tools::UserQuestion>> questions = tools::questionsOf(call)) {
        QuestionCardInputs card;
        // The answers are matched against the questions, so this must run before the questions are
        // moved out below.
        if (inputs.answerText)
            card.answers = tools::answersIn(*questions, *inputs.answerText);
        card.questions = std::move(*questions);
        if (tools::isAskedQuestion(call) && !inputs.generating)
            card.onAnswerQuestions = inputs.onAnswerQuestions;
        if (auto *shown = dynamic_cast<QuestionCard *>(previous)) {
            shown->update(std::move(card));
            return {true, nullptr};
        }
        return {true, std::make_unique<QuestionCard>(std::move(card))};
    }
    if (std::optional<std::vector<tools::TodoItem>> todos = todosIn(call)) {
        if (auto *list = dynamic_cast<TodoListView *>(previous)) {
            list->setTodos(std::move(*todos));
            return {true, nullptr};
        }
        return {true, std::make_unique<TodoListView>(std::move(*todos))};
    }
    return {};
}

// Owning form of the function above: `previous` is returned if it was updated, and destroyed if a
// new card replaces it or no panel shows.
std::unique_ptr<PaintedElement> planPanelFor(const PlanPanelInputs &inputs, std::unique_ptr<PaintedElement> previous) {
    PlanPanel panel = planPanelFor(inputs, previous.get());
    if (!panel.shows)
        return nullptr;
    return panel.made ? std::move(panel.made) : std::move(previous);
}

}  // namespace pelto
