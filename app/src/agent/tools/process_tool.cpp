/*
 * Defines the model's process tool and guards each call to it. controlCall() first parses the pid
 * and the action, then looks the pid up among the mentioned processes in the call's context, and
 * only then hands over to controlProcess(). Bad input and unmentioned pids end earlier, each with
 * a JSON answer that tells the model what to do instead. controlProcessTool() builds the schema
 * and binds the operations, and defineProcessTool() registers the result.
 */
#include "agent/tools/process_tool.h"

#include <cmath>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/tool_context_values.h"

namespace pelto::tools {

namespace {

// The parameters are taken by value because a coroutine can outlive the expression that called it;
// references could dangle after a suspension.
QCoro::Task<Json> controlCall(ProcessOperations operations, Json input, genkit::ToolContext context) {
    const std::optional<qint64> pid = processPidOf(input);
    const std::optional<ProcessAction> action = processActionOf(input);
    if (!pid || !action)
        co_return runtime::toolError(
            QStringLiteral("Give the pid of a process the user mentioned and one of the actions."));
    // A context without the value counts as no mentions, so every pid is then refused.
    const MentionedProcesses mentioned =
        runtime::contextValue<MentionedProcesses>(context, runtime::kMentionedProcessesKey)
            .value_or(MentionedProcesses());
    if (!mentioned.contains(*pid))
        co_return notMentionedRefusal(*pid, mentioned);
    // The stored mention is passed on, not just the model's number, so the name and start noted
    // when the user picked the process go along.
    QCoro::Task<Json> controlling = controlProcess(mentioned.value(*pid), *action, std::move(operations));
    co_return co_await controlling;
}

}  // namespace

std::optional<ProcessAction> processActionOf(const Json &input) {
    // The tests run left to right, so the value is read only once it is known to exist and to be a
    // string.
    if (!input.is_object() || !input.contains("action") || !input["action"].is_string())
        return std::nullopt;
    return parseProcessAction(input["action"].get<QString>());
}

std::optional<qint64> processPidOf(const Json &input) {
    if (!input.is_object() || !input.contains("pid") || !input["pid"].is_number())
        return std::nullopt;
    // Models may send 12.0 for 12, so reals are accepted: 12.9 becomes 12 and -3.7 becomes -3.
    const double pid = std::trunc(input["pid"].get<double>());
    // Past any pid a kernel hands out; such a number is no process.
    if (!std::isfinite(pid) || std::abs(pid) > 4294967296.0)
        return std::nullopt;
    // The cast comes after the range test because converting a NaN, an infinity or a too large
    // double to an integer is undefined. The limit itself, 2 to the power of 32, still passes.
    return qint64(pid);
}

Json notMentionedRefusal(qint64 pid, const MentionedProcesses &mentioned) {
    // Begins as an explicit array, so with no mentions the model gets an empty list and not null.
    Json list = Json::array();
    for (const MentionedProcess &process : mentioned)
        list.push_back(Json{{"pid", process.pid}, {"name", process.name}});
    Json result = Json::object();
    result["declined"] = true;
    result["error"] = QStringLiteral(
                          "The user didn't mention process %1, so it can't be controlled. Only the processes "
                          "they mention with @process: can be; ask them to mention it if it should be.")
                          .arg(pid);
    result["mentioned"] = list;
    return result;
}

genkit::Tool controlProcessTool(ProcessOperations operations) {
    // Taking the names from allProcessActions() keeps the schema's choices in step with the
    // actions the code knows.
    Json actions = Json::array();
    for (const ProcessAction action : allProcessActions())
        actions.push_back(processActionName(action));
    Json properties = Json::object();
    properties["pid"] = {{"type", "integer"}, {"description", "The number (pid) of a process the user mentioned."}};
    properties["action"] = {{"type", "string"}, {"enum", actions}, {"description", "What to do to it."}};
    genkit::Tool tool;
    tool.definition = {
        QString::fromLatin1(kControlProcessName),
        QStringLiteral(
            "Looks at or controls a process running on the user's computer that the user mentioned in the chat (an "
            "attached <process> names it); it refuses any other. `inspect` reads what it is now: whether it still "
            "runs or is paused, its CPU and memory, its child processes and the TCP ports it listens on. `interrupt` "
            "sends it Ctrl+C (SIGINT), `terminate` asks it to quit (SIGTERM) and waits a few seconds for it to, "
            "`kill` makes it quit at once (SIGKILL), `pause` stops it running (SIGSTOP) and `resume` lets it run "
            "again (SIGCONT); Windows has only `inspect`, `terminate` and `kill`. Everything but `inspect` asks the "
            "user first. A process's own output can't be read: if the user needs it, ask them to mention its "
            "terminal with @terminal."),
        Json{{"type", "object"}, {"properties", properties}, {"required", Json::array({"pid", "action"})}}};
    // The tool may be called many times, so each call works on its own copy of the operations;
    // controlCall() moves from that copy and leaves the captured one intact.
    tool.run = [operations](Json input, genkit::ToolContext context) {
        return controlCall(operations, std::move(input), std::move(context));
    };
    return tool;
}

std::shared_ptr<const genkit::Tool> defineProcessTool(genkit::Genkit &genkit) {
    return genkit.registry().define(controlProcessTool());
}

}  // namespace pelto::tools
