/*
 * Turns a model's tool call into a shell command run on this computer and reports the outcome as
 * JSON. A call enters through the tool's `run` function, is parsed into a `TerminalCommandInput`,
 * and then either goes to the injected background starter or runs in the foreground under a time
 * limit. The foreground path checks the folder and sandbox first, builds the environment, starts
 * the child process and waits for its finish signal. A timer and the cancel token can both end the
 * process tree during that wait, and both do so by bringing on the same finish signal. Output
 * collected up to then is still returned.
 */
#include "agent/tools/terminal_command.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <qcoro/qcorosignal.h>

#include "agent/runtime/agent_tool.h"
#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
#include "agent/tools/kill_process_tree.h"
#include "agent/tools/process_helpers.h"
#include "agent/tools/tool_context_values.h"
#include "agent/tools/truncating_output.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"
#include "shared/core/outside_programs.h"
#include "shared/models/record_format_error.h"

namespace pelto::tools {

namespace {

constexpr qint64 kDefaultUserLimitSeconds = 60;
constexpr qint64 kModelLimitSeconds = 600;
// 24 days are 2,073,600 seconds or 2,073,600,000 milliseconds, which fits in a 32-bit int (at most
// 2,147,483,647). 25 days would be 2,160,000,000 and overflow it.
constexpr qint64 kLongestLimitSeconds = 24 * 24 * 3600;

const QString kNoSandboxTextValue = QStringLiteral(
    "The command didn't run: commands run in a sandbox here, and no sandbox can run on this computer "
    "(bubblewrap isn't installed or can't set up its namespaces). Set `unsandboxed` to ask the user to run it "
    "outside the sandbox.");

}  // namespace

const QString &noSandboxText() { return kNoSandboxTextValue; }

// The program that PATH finds as `bwrap` is answered through availableSandbox(); a different path
// gets its own probe with bubblewrapWorks(), because the answer for the usual program says nothing
// about another one.
QCoro::Task<bool> sandboxCanRun(QString executable) {
    const std::optional<QString> usual = findOnPath(QStringLiteral("bwrap"), qEnvironmentVariable("PATH"));
    if (usual && *usual == executable) {
        QCoro::Task<std::optional<SandboxKind>> probing = availableSandbox();
        const std::optional<SandboxKind> kind = co_await probing;
        co_return kind.has_value();
    }
    QCoro::Task<bool> probing = bubblewrapWorks(executable);
    co_return co_await probing;
}

namespace {

// One output stream decoded as UTF-8 across chunk boundaries into its collector.
struct StreamCollector {
    // The decoder keeps an unfinished byte sequence between calls, so a character split over two
    // chunks comes out whole: C3 at the end of one and A9 at the start of the next give "é". Each
    // stream needs its own collector, or the bytes of one could land inside a character of the
    // other.
    QStringDecoder decoder{QStringDecoder::Utf8};
    TruncatingOutput output;

    void write(QByteArrayView chunk) { output.write(decoder.decode(chunk)); }
    QString finish() const { return output.toString(); }
};

// The kernel type and shell program are filled in when the tool is built, so the text names the
// shell as it was at that moment. The second literal is appended after arg() has run and so takes
// no part in the substitution.
QString toolDescription() {
    return QStringLiteral(
               "Runs a shell command on the user's computer (%1, `%2`) and returns its exit code, stdout and "
               "stderr. Commands start in the working directory the user chose (the home directory if none) and "
               "are stopped when they run longer than the time limit the user set; long output keeps its start and "
               "end, with the middle left out. Each command runs in a new shell, so a `cd` or a variable it sets "
               "doesn't carry over to the next one; chain commands that depend on each other with `&&`, and quote "
               "paths with spaces. Nothing can be typed into a command, so don't run interactive ones like editors "
               "or `git rebase -i`; give flags like `--yes` or `--no-edit` instead. Use it to build, test, run and "
               "use git, not to read, find or change files, which the file and search tools do.")
               .arg(QSysInfo::kernelType(), shellInvocation().program) +
           QStringLiteral(
               " For commands that keep running, like a dev server, a watcher or `flutter run`, set "
               "`runInBackground`: the command keeps running after the call returns its `processId` and first "
               "output, with no time limit. Read its later output with `readBackgroundOutput` and stop it with "
               "`stopBackgroundProcess` once it's no longer needed.");
}

// Only `command` is required. The 600 in the text for `timeoutSeconds` repeats kModelLimitSeconds
// and has to change with it. fromJson checks the input again and is more lenient than this schema,
// for example taking 2.7 as 2 seconds.
Json inputSchema() {
    Json properties = Json::object();
    properties["command"] = {{"type", "string"}, {"description", "The command line to run."}};
    properties["runInBackground"] = {
        {"type", "boolean"},
        {"description", "Leave the command running and return right away, rather than wait for it to finish."}};
    properties["timeoutSeconds"] = {
        {"type", "integer"},
        {"description",
         "How many seconds the command may run before it's stopped, for one you expect to take longer than the "
         "usual limit, like a full build or test suite; at most 600 unless the user allows more."}};
    properties["unsandboxed"] = {
        {"type", "boolean"},
        {"description",
         "Run the command outside the sandbox, when commands run in one and it failed there because the sandbox "
         "stopped it. The user is asked first."}};
    return Json{{"type", "object"}, {"properties", properties}, {"required", Json::array({"command"})}};
}

// Parses before anything starts, so malformed input throws without a process having been created.
// The arguments are taken by value because the coroutine still uses them after it has been
// suspended.
QCoro::Task<Json> runCall(BackgroundCommandStart startInBackground, Json json, genkit::ToolContext context) {
    const TerminalCommandInput input = TerminalCommandInput::fromJson(json);
    const std::optional<QString> folder = runtime::contextValue<QString>(context, runtime::kWorkingDirectoryKey);
    std::optional<CommandSandbox> sandbox;
    // An `unsandboxed` call leaves this empty, which both the background and the foreground path
    // take to mean no confinement.
    if (!input.unsandboxed)
        sandbox = runtime::contextValue<CommandSandbox>(context, runtime::kCommandSandboxKey);
    // The background path returns before the options are built, so neither the time limit nor the
    // cancel token reaches the starter.
    if (input.runInBackground) {
        QCoro::Task<Json> starting = startInBackground(input.command, folder, sandbox);
        co_return co_await starting;
    }
    TerminalCommandOptions options;
    options.folder = folder;
    options.sandbox = sandbox;
    options.cancel =
        runtime::contextValue<std::shared_ptr<llm::CancelToken>>(context, runtime::kCancelKey).value_or(nullptr);
    QCoro::Task<Json> running =
        runTerminalCommand(input.command, commandTimeout(input, userLimitIn(context)), std::move(options));
    co_return co_await running;
}

}  // namespace

// The context may hold the number as an int or as a qint64, so both are tried. The value is
// returned as found, even zero or negative; commandTimeout brings it into range.
qint64 userLimitIn(const genkit::ToolContext &context) {
    if (const auto seconds = runtime::contextValue<int>(context, runtime::kTimeoutSecondsKey))
        return *seconds;
    if (const auto seconds = runtime::contextValue<qint64>(context, runtime::kTimeoutSecondsKey))
        return *seconds;
    return kDefaultUserLimitSeconds;
}

TerminalCommandInput TerminalCommandInput::fromJson(const Json &json) {
    if (!json.is_object() || !json.contains("command") || !json["command"].is_string())
        throw RecordFormatError(QStringLiteral("`command` must be a string."));
    TerminalCommandInput input;
    input.command = json["command"].get<QString>();
    // Comparing with a JSON `true` means that a missing flag, null or the string "true" all count
    // as false rather than raising an error.
    input.runInBackground = json.value("runInBackground", Json()) == Json(true);
    input.unsandboxed = json.value("unsandboxed", Json()) == Json(true);
    const Json timeout = json.value("timeoutSeconds", Json());
    if (timeout.is_number()) {
        // Held inside a range any limit fits in before it becomes an integer.
        const double seconds = std::trunc(timeout.get<double>());
        // NaN needs its own case because std::clamp would pass it through, and converting it to an
        // integer is undefined. It becomes 0, which commandTimeout later raises to 1 second; 1e300
        // becomes 1e9.
        input.timeoutSeconds = qint64(std::isnan(seconds) ? 0 : std::clamp(seconds, -1e9, 1e9));
    } else if (!timeout.is_null()) {
        throw RecordFormatError(QStringLiteral("`timeoutSeconds` must be a number."));
    }
    return input;
}

std::chrono::seconds commandTimeout(const TerminalCommandInput &input, qint64 userLimitSeconds) {
    // The user's limit comes from the settings file as written; timers count milliseconds in an int,
    // so it is kept between a second and 24 days.
    const qint64 userLimit = std::clamp(userLimitSeconds, qint64(1), kLongestLimitSeconds);
    if (!input.timeoutSeconds)
        return std::chrono::seconds(userLimit);
    // With 5000 seconds asked for, a user limit of 120 gives 600 and one of 1800 gives 1800. The
    // upper bound is at least 600, so the range given to std::clamp is never inverted.
    return std::chrono::seconds(std::clamp(*input.timeoutSeconds, qint64(1), std::max(kModelLimitSeconds, userLimit)));
}

// The defaults go in first and the login shell's entries second, so the login shell wins where
// both have a name. A variable already set in the app's environment is left out here so that this
// map doesn't override it.
QMap<QString, QString> modelCommandEnvironmentWith(const std::optional<QMap<QString, QString>> &loginShell) {
    static const std::pair<const char *, const char *> fixed[] = {
        {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_EDITOR", "true"}, {"GIT_PAGER", "cat"}, {"PAGER", "cat"}};
    QMap<QString, QString> environment;
    for (const auto &[name, value] : fixed) {
        if (!qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    if (loginShell) {
        for (auto it = loginShell->begin(); it != loginShell->end(); ++it)
            environment.insert(it.key(), it.value());
    }
    return environment;
}

QCoro::Task<QMap<QString, QString>> modelCommandEnvironment() {
    QCoro::Task<std::optional<QMap<QString, QString>>> resolving = commandEnvironment();
    const std::optional<QMap<QString, QString>> loginShell = co_await resolving;
    co_return modelCommandEnvironmentWith(loginShell);
}

QCoro::Task<Json> runTerminalCommand(QString commandLine, std::chrono::milliseconds limit,
                                     TerminalCommandOptions options) {
    // No folder means the home directory. An empty path skips the check below and is passed on as
    // it is.
    const QString folder = options.folder.value_or(homeDirectory());
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        co_return runtime::toolError(QStringLiteral("The working directory %1 doesn't exist.").arg(folder));
    // Probed before the lease and the process exist, so a sandbox that can't run ends the call
    // with an error and the command is not started.
    if (options.sandbox) {
        QCoro::Task<bool> probing = sandboxCanRun(options.sandbox->executable);
        if (!co_await probing)
            co_return runtime::toolError(noSandboxText());
    }

    QCoro::Task<QMap<QString, QString>> resolving = modelCommandEnvironment();
    QMap<QString, QString> additions = co_await resolving;
    // The mark is an environment variable, which child processes inherit by default.
    // killProcessTree gets the same mark, so descendants that are no longer linked to the shell by
    // parent or session can still be matched.
    const ProcessTreeMark mark = ProcessTreeMark::next();
    additions.insert(mark.name, mark.value);
    // Has to follow the merge of the environment and precede commandInvocation, which reads the
    // sandbox: the search path given to it is the one the command will have, with the app's own
    // PATH as fallback.
    if (options.sandbox)
        options.sandbox =
            options.sandbox->withSearchPath(additions.value(QStringLiteral("PATH"), qEnvironmentVariable("PATH")));
    const ProgramInvocation invocation = commandInvocation(commandLine, options.sandbox ? &*options.sandbox : nullptr);

    // Shared with the output callback, which moves into the process along with the request, while
    // this coroutine still reads the collectors at the end.
    auto out = std::make_shared<StreamCollector>();
    auto err = std::make_shared<StreamCollector>();
    // With a limit of 60 seconds and the default grace of 2, the request's own timeout comes to 92
    // seconds, long after the timer below has fired.
    ChildProcessRequest request = invocationRequest(invocation, folder, additions);
    // The group's own limit is a backstop; the tree is ended below when the call's limit passes.
    request.timeout = limit + options.grace + std::chrono::seconds(30);
    request.grace = options.grace;
    request.onOutput = [out, err](QByteArrayView chunk, bool errorStream) { (errorStream ? err : out)->write(chunk); };

    // The lease is taken and noted before the process starts and released once it has finished,
    // also when the start failed, since that is reported further down.
    std::optional<SandboxLease> lease;
    if (options.sandbox) {
        lease.emplace(*options.sandbox);
        QCoro::Task<void> noting = lease->noted();
        co_await noting;
    }
    ChildProcess process(std::move(request));
    // Set up before start(), so that a finish signalled while starting isn't missed.
    auto finished = qCoro(&process, &ChildProcess::finished);
    bool timedOut = false;
    const std::chrono::milliseconds grace = options.grace;
    const auto endTree = [&process, grace, mark] {
        const qint64 pid = process.processId();
        // A cancel can arrive when there is no process to end; signalling the pid of a finished
        // process could hit an unrelated one that was given the same number.
        if (pid > 0 && !process.isFinished()) {
            // Not awaited: the exit this brings ends the wait below.
            QCoro::Task<void> ending = killProcessTree(pid_t(pid), grace, mark);
        }
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &process, [&timedOut, &endTree] {
        timedOut = true;
        endTree();
    });
    // The process is the connection's context object, so Qt drops the connection when it is
    // destroyed, even if the token lives on.
    if (options.cancel)
        QObject::connect(options.cancel.get(), &llm::CancelToken::cancelled, &process, endTree);
    process.start();
    timer.start(limit);
    // The token may have been cancelled during the awaits above, before the connection existed.
    // Checked after start(), because endTree does nothing without a process id.
    if (options.cancel && options.cancel->isCancelled())
        endTree();
    co_await finished;
    timer.stop();
    if (lease)
        lease->release();

    const ChildProcessOutcome outcome = process.takeOutcome();
    if (outcome.ending == ChildProcessOutcome::Ending::failedToStart)
        co_return runtime::toolError(
            QStringLiteral("Couldn't start %1: %2.")
                .arg(invocation.program, QString::fromLocal8Bit(std::strerror(outcome.startError))));
    Json result = Json::object();
    // Death by a signal is reported as its negative number, so SIGTERM gives -15 and SIGKILL -9,
    // distinct from the exit codes a command returns itself.
    result["exitCode"] = outcome.signal ? -outcome.signal : outcome.exitCode;
    result["stdout"] = out->finish();
    result["stderr"] = err->finish();
    // Set by the timer or by the request's own timeout. A cancelled call gets no such mark, only
    // the signal in its exit code.
    if (timedOut || outcome.ending == ChildProcessOutcome::Ending::timedOut)
        result["timedOut"] = true;
    if (options.sandbox)
        result["sandboxed"] = true;
    co_return result;
}

genkit::Tool runTerminalCommandTool(BackgroundCommandStart startInBackground) {
    genkit::Tool tool;
    tool.definition = {QString::fromLatin1(kRunTerminalCommandName), toolDescription(), inputSchema()};
    // The starter is copied into each call's coroutine, so a running call doesn't depend on this
    // lambda staying alive.
    tool.run = [startInBackground](Json input, genkit::ToolContext context) {
        return runCall(startInBackground, std::move(input), std::move(context));
    };
    return tool;
}

std::shared_ptr<const genkit::Tool> defineRunTerminalCommandTool(genkit::Genkit &genkit,
                                                                 BackgroundCommandStart startInBackground) {
    return genkit.registry().define(runTerminalCommandTool(std::move(startInBackground)));
}

}  // namespace pelto::tools
