/*
 * Lets the model start, read and stop commands that keep running, by turning its JSON input into
 * calls on a BackgroundProcess and the results back into JSON. Reads and stops first resolve
 * `processId` through the shared BackgroundCommands and answer with the list of known processes
 * when that fails. A start waits for the attempt to finish before its first read, so a command
 * that never ran comes back as an error and not as empty output.
 */
#include "agent/tools/background_tools.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <qcoro/qcorosignal.h>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/tool_context_values.h"
#include "shared/core/file_paths.h"

namespace pelto::tools {

namespace {

const QString kProcessIdDescription = QStringLiteral("The `processId` that starting the command returned.");

// Lists the processes that do exist, so that the model can pick a right id in its next call. A
// string id is shown without quotes and any other value as JSON, so a missing id reads "null".
Json noSuchProcess(const BackgroundCommands &commands, const Json &input) {
    const Json id = input.is_object() && input.contains("processId") ? input["processId"] : Json();
    Json processes = Json::array();
    for (const std::shared_ptr<BackgroundProcess> &process : commands.backgroundProcesses())
        processes.push_back(
            Json{{"processId", process->id()}, {"command", process->command()}, {"running", process->isRunning()}});
    Json result = Json::object();
    result["error"] = QStringLiteral("There is no background process %1; it may have been stopped or its tab closed.")
                          .arg(QString::fromStdString(id.is_string() ? id.get<std::string>() : id.dump()));
    result["processes"] = processes;
    return result;
}

// Gives null for a missing or non-numeric `processId` as well as for one out of range, so both
// callers handle these alike. A fraction is cut off: 3.9 looks up process 3.
std::shared_ptr<BackgroundProcess> processOf(const BackgroundCommands &commands, const Json &input) {
    if (!input.is_object() || !input.contains("processId") || !input["processId"].is_number())
        return nullptr;
    const double id = std::trunc(input["processId"].get<double>());
    // Checked while still a double, as converting a value outside the range of int is undefined.
    if (!std::isfinite(id) || id < 0 || id > 2147483647.0)
        return nullptr;
    return commands.background(int(id));
}

QCoro::Task<Json> readCall(BackgroundCommands &commands, Json input, genkit::ToolContext context) {
    const std::shared_ptr<BackgroundProcess> process = processOf(commands, input);
    if (!process)
        co_return noSuchProcess(commands, input);
    std::shared_ptr<const WaitPattern> pattern;
    // An empty pattern counts as none. The input is known to be an object here, since processOf
    // found an id in it.
    if (input.contains("waitFor") && input["waitFor"].is_string() && !input["waitFor"].get<QString>().isEmpty()) {
        QString message;
        pattern = WaitPattern::compile(input["waitFor"].get<QString>(), &message);
        if (!pattern)
            co_return runtime::toolError(QStringLiteral("waitFor isn't a valid regular expression: ") + message);
    }
    // A negative limit becomes 0, since std::clamp below needs an upper bound that isn't under its
    // lower one.
    const qint64 limit = std::max<qint64>(0, userLimitIn(context));
    qint64 waitSeconds = 0;
    if (input.contains("waitSeconds") && input["waitSeconds"].is_number()) {
        const double asked = std::trunc(input["waitSeconds"].get<double>());
        // NaN would pass through std::clamp, so it becomes 0 before the cast. With a limit of 120,
        // 500 becomes 120, 2.7 becomes 2 and -3 becomes 0.
        waitSeconds = std::isnan(asked) ? 0 : qint64(std::clamp(asked, 0.0, double(limit)));
    }
    // Null when the context holds no token; the wait then ends only by a match, the command's end
    // or the time.
    const std::shared_ptr<llm::CancelToken> cancel =
        runtime::contextValue<std::shared_ptr<llm::CancelToken>>(context, runtime::kCancelKey).value_or(nullptr);
    QCoro::Task<Json> reading = process->read(std::chrono::seconds(waitSeconds), pattern, cancel);
    co_return co_await reading;
}

QCoro::Task<Json> stopCall(BackgroundCommands &commands, Json input) {
    const std::shared_ptr<BackgroundProcess> process = processOf(commands, input);
    if (!process)
        co_return noSuchProcess(commands, input);
    QCoro::Task<Json> stopping = process->stop();
    co_return co_await stopping;
}

}  // namespace

QCoro::Task<Json> startBackgroundCommand(BackgroundCommands &commands, QString commandLine,
                                         std::optional<CommandSandbox> sandbox, std::optional<QString> folder) {
    const QString where = folder.value_or(homeDirectory().isEmpty() ? QDir::currentPath() : homeDirectory());
    if (!QFileInfo(where).isDir())
        co_return runtime::toolError(QStringLiteral("The working directory %1 doesn't exist.").arg(where));
    const bool sandboxed = sandbox.has_value();
    const std::shared_ptr<BackgroundProcess> process = commands.runInBackground(commandLine, where, std::move(sandbox));
    // The attempt may already be over when runInBackground returns; its signal has then been sent,
    // and waiting for it here would never end.
    if (!process->isStartAttemptOver()) {
        auto over = qCoro(process.get(), &BackgroundProcess::startAttemptFinished);
        co_await over;
    }
    if (process->error())
        co_return runtime::toolError(*process->error());
    // A command that ends within these 2 seconds is answered at once with its exit code, so a
    // quick failure shows in the first result.
    QCoro::Task<Json> reading = process->read(std::chrono::seconds(2));
    Json result = co_await reading;
    if (sandboxed && !result.contains("error"))
        result["sandboxed"] = true;
    co_return result;
}

BackgroundCommandStart backgroundCommandStart(BackgroundCommands &commands) {
    // The folder comes before the sandbox here but after it in startBackgroundCommand.
    return [&commands](QString commandLine, std::optional<QString> folder, std::optional<CommandSandbox> sandbox) {
        return startBackgroundCommand(commands, std::move(commandLine), std::move(sandbox), std::move(folder));
    };
}

genkit::Tool readBackgroundOutputTool(BackgroundCommands &commands) {
    Json properties = Json::object();
    properties["processId"] = {{"type", "integer"}, {"description", kProcessIdDescription}};
    properties["waitSeconds"] = {
        {"type", "integer"},
        {"description",
         "How long to wait for more output before returning; it returns sooner when the command exits "
         "or its output matches `waitFor`. Defaults to 0, capped at the user's command time limit."}};
    properties["waitFor"] = {{"type", "string"},
                             {"description", "A regular expression to wait for in the new output."}};
    genkit::Tool tool;
    tool.definition = {
        QString::fromLatin1(kReadBackgroundOutputName),
        QStringLiteral("Returns what a command started with `runInBackground` wrote since the last read (stdout and "
                       "stderr together; long output keeps its end), whether it is still running and its exit code "
                       "once it has exited. To wait for it, give `waitSeconds` and, to return as soon as a line like "
                       "a server's \"listening on\" appears, a `waitFor` regular expression."),
        Json{{"type", "object"}, {"properties", properties}, {"required", Json::array({"processId"})}}};
    // Input and context move into readCall's own coroutine frame, so they last through the wait
    // after this lambda has returned; `commands` stays a reference.
    tool.run = [&commands](Json input, genkit::ToolContext context) {
        return readCall(commands, std::move(input), std::move(context));
    };
    return tool;
}

genkit::Tool stopBackgroundProcessTool(BackgroundCommands &commands) {
    Json properties = Json::object();
    properties["processId"] = {{"type", "integer"}, {"description", kProcessIdDescription}};
    genkit::Tool tool;
    tool.definition = {
        QString::fromLatin1(kStopBackgroundProcessName),
        QStringLiteral("Stops a command started with `runInBackground`, and everything it started, and returns what "
                       "it wrote since the last read. Its tab stays open in the terminal panel until the user closes "
                       "it."),
        Json{{"type", "object"}, {"properties", properties}, {"required", Json::array({"processId"})}}};
    // The context is dropped: the user's time limit and the cancel token play no part in a stop.
    tool.run = [&commands](Json input, genkit::ToolContext) { return stopCall(commands, std::move(input)); };
    return tool;
}

std::vector<std::shared_ptr<const genkit::Tool>> defineBackgroundTools(genkit::Genkit &genkit,
                                                                       BackgroundCommands &commands) {
    return {genkit.registry().define(readBackgroundOutputTool(commands)),
            genkit.registry().define(stopBackgroundProcessTool(commands))};
}

}  // namespace pelto::tools
