#pragma once
// The three tools through which the app's own agent talks to the user in a structured way:
// `proposePlan` (a plan in Markdown to approve before anything changes), `updateTodos` (the task
// list the user watches) and `askUserQuestion` (one to four multiple-choice questions). The tools
// only check their input and acknowledge it: the plan, the list and the questions are the calls'
// inputs as the chat keeps them, read back by the readers of todo_list.h and user_questions.h and by
// planOf here, so nothing beside the chat has to be kept in step.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "agent/llm/genkit/tool_registry.h"
#include "shared/models/tool_call.h"

namespace pelto::tools {

inline constexpr char kProposePlanName[] = "proposePlan";

// Defines the tools on the registry and returns them in the order proposePlan, updateTodos,
// askUserQuestion.
std::vector<std::shared_ptr<const genkit::Tool>> definePlanTools(genkit::ToolRegistry &registry);

// The plan a `proposePlan` call carries, whether or not it has run.
std::optional<QString> planOf(const ToolCall &call);
// The call ran and showed its plan.
bool isProposedPlan(const ToolCall &call);

}  // namespace pelto::tools
