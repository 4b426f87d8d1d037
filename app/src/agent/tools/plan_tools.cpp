/*
 * Builds the three planning tools and reads a proposed plan back from a stored call. Each tool
 * pairs a definition (name, description, input schema) with a coroutine that checks the input and
 * returns either a small acknowledgement or an error object. The acknowledgement leaves the
 * content out, so a call's output tells whether it succeeded while its input holds what to show.
 * Nothing here waits for the user: the descriptions and notes tell the model to stop, and the
 * answer comes later.
 */
#include "agent/tools/plan_tools.h"

#include <algorithm>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/todo_list.h"
#include "agent/tools/tool_schema.h"
#include "agent/tools/user_questions.h"

namespace pelto::tools {

namespace {

QCoro::Task<Json> proposePlan(Json input) {
    // Checks run from the outside in: object, then key, then type. A plan of 3 thus ends as
    // nullopt and gets the same error as a missing or blank one.
    const std::optional<QString> plan = input.is_object() && input.contains("plan") && input["plan"].is_string()
                                            ? std::optional<QString>(input["plan"].get<QString>())
                                            : std::nullopt;
    if (!plan || plan->trimmed().isEmpty())
        co_return runtime::toolError(QStringLiteral("`plan` is required."));
    co_return Json{{"proposed", true}, {"note", "The user sees the plan now. Wait for their answer."}};
}

QCoro::Task<Json> updateTodos(Json input) {
    try {
        const std::vector<TodoItem> items = parseTodos(input);
        // Counts parsed items, whose status has already been checked. One completed and one
        // in-progress task give total 2, completed 1; an empty list gives 0 and 0 and is no error.
        const auto completed = std::count_if(items.begin(), items.end(),
                                             [](const TodoItem &item) { return item.status == TodoStatus::completed; });
        co_return Json{{"total", items.size()}, {"completed", completed}};
    } catch (const PlanInputError &error) {
        // The parser's sentence becomes the tool's result. Other exception types aren't caught
        // here and leave through the task.
        co_return runtime::toolError(error.message());
    }
}

QCoro::Task<Json> askUserQuestion(Json input) {
    try {
        const std::vector<UserQuestion> questions = parseQuestions(input);
        co_return Json{{"asked", questions.size()},
                       {"note", "The user sees the questions now. Wait for their answers."}};
    } catch (const PlanInputError &error) {
        co_return runtime::toolError(error.message());
    }
}

genkit::Tool planTool() {
    genkit::Tool tool;
    tool.definition.name = QString::fromLatin1(kProposePlanName);
    tool.definition.description = QStringLiteral(
        "Shows the user your plan for the task, in Markdown, to approve before you change anything. "
        "Call it once you have looked into the task, then stop: the user approves the plan or says "
        "what to change.");
    tool.definition.inputSchema =
        objectSchema(Json{{"plan", propertySchema("string", "The plan, in Markdown.")}}, {"plan"});
    // The coroutine takes its input by value, so the JSON moves into its frame; a reference to the
    // lambda's parameter would dangle if the task outlived this call.
    tool.run = [](Json input, genkit::ToolContext) { return proposePlan(std::move(input)); };
    return tool;
}

genkit::Tool todosTool() {
    QStringList statuses;
    for (const TodoStatus status : {TodoStatus::pending, TodoStatus::inProgress, TodoStatus::completed})
        statuses.append(todoStatusWireText(status));
    const Json item = objectSchema(Json{{"content", propertySchema("string", "What the task is, in a few words.")},
                                        {"status", Json{{"type", "string"}, {"enum", statuses}}}},
                                   {"content", "status"});
    genkit::Tool tool;
    tool.definition.name = QString::fromLatin1(kUpdateTodosName);
    tool.definition.description = QStringLiteral(
        "Replaces your task list for the current work with `todos`, which the user sees as you work. Send the whole "
        "list each time, with each task's status: `pending`, `in_progress` (one at a time) or `completed` (only once "
        "it's done in full, with its checks passing).");
    tool.definition.inputSchema = objectSchema(Json{{"todos", Json{{"type", "array"}, {"items", item}}}}, {"todos"});
    tool.run = [](Json input, genkit::ToolContext) { return updateTodos(std::move(input)); };
    return tool;
}

genkit::Tool questionsTool() {
    // `description` may be left out. The schema asks for objects, while parseQuestions also takes
    // a plain string as an option's label.
    const Json option =
        objectSchema(Json{{"label", propertySchema("string", "The choice, in one to five words.")},
                          {"description", propertySchema("string", "What choosing it means, or its trade-off.")}},
                     {"label"});
    // The limits on options and questions here are also enforced by parseQuestions, with its own
    // error sentences, so change both together. `multiSelect` is optional.
    const Json question = objectSchema(
        Json{{"question", propertySchema("string", "The whole question, ending with a question mark.")},
             {"header", propertySchema("string", "A label of one to three words for it, like \"Database\".")},
             {"options", Json{{"type", "array"}, {"minItems", 2}, {"maxItems", 4}, {"items", option}}},
             {"multiSelect", propertySchema("boolean", "Whether more than one option may be chosen.")}},
        {"question", "header", "options"});
    genkit::Tool tool;
    tool.definition.name = QString::fromLatin1(kAskUserQuestionName);
    tool.definition.description = QStringLiteral(
        "Asks the user one to four multiple-choice questions, shown as options they pick from (they can also answer "
        "in their own words). Use it when the request is unclear in a way the code can't settle, or a choice is "
        "theirs to make; then stop: their answers come in their next message.");
    tool.definition.inputSchema = objectSchema(
        Json{{"questions", Json{{"type", "array"}, {"minItems", 1}, {"maxItems", 4}, {"items", question}}}},
        {"questions"});
    tool.run = [](Json input, genkit::ToolContext) { return askUserQuestion(std::move(input)); };
    return tool;
}

}  // namespace

std::vector<std::shared_ptr<const genkit::Tool>> definePlanTools(genkit::ToolRegistry &registry) {
    // A braced list is evaluated from left to right, so this order is both the order of
    // registration and the order the header promises.
    return {registry.define(planTool()), registry.define(todosTool()), registry.define(questionsTool())};
}

// Looks at the name and input, not at the output. A blank plan comes back as it stands, although
// proposePlan refuses it; isProposedPlan tells the two apart.
std::optional<QString> planOf(const ToolCall &call) {
    if (!call.hasName() || call.name() != QLatin1String(kProposePlanName))
        return std::nullopt;
    const Json input = call.input();
    if (!input.is_object() || !input.contains("plan") || !input["plan"].is_string())
        return std::nullopt;
    return input["plan"].get<QString>();
}

// A call without output hasn't run and doesn't count. An `error` key counts as failure unless its
// value is null.
bool isProposedPlan(const ToolCall &call) {
    if (!planOf(call) || !call.output || !call.output->is_object())
        return false;
    const Json &output = *call.output;
    return !output.contains("error") || output["error"].is_null();
}

}  // namespace pelto::tools
