// pelto-tools sandbox-run DIR [--network] -- COMMAND...: runs a command line through the command
// sandbox of a project at DIR, as the agent's terminal commands run with the sandbox setting on,
// passes its output through and exits with its exit code. Lets tests and reviewers try what a
// sandboxed command can and cannot reach with the real sandbox program.
#include <QDir>
#include <QEventLoop>
#include <cstdio>
#include <cstring>

#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/file_name_text.h"
#include "shared/models/ai_settings.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

// Filled in by the coroutine and read by run() once the loop has ended. An empty kind means no
// sandbox is available, and then outcome stays empty too.
struct Ran {
    std::optional<SandboxKind> kind;
    std::optional<ChildProcessOutcome> outcome;
};

// The folder and command line are taken by value so that they live in the coroutine across its
// suspensions. ran and loop are references into the caller's frame, so the caller must stay there
// until the coroutine has finished.
QCoro::Task<void> runSandboxed(QString folder, bool network, QString commandLine, Ran &ran, QEventLoop &loop) {
    QCoro::Task<std::optional<SandboxKind>> probing = availableSandbox();
    ran.kind = co_await probing;
    if (ran.kind) {
        QCoro::Task<std::optional<QMap<QString, QString>>> resolving = commandEnvironment();
        const std::optional<QMap<QString, QString>> additions = co_await resolving;
        // The search path is the PATH among the additions if there is one, else this process's
        // own. The child's environment is built from the same additions.
        const CommandSandbox sandbox =
            CommandSandbox::forDirectory(*ran.kind, folder, {}, network)
                .withSearchPath(additions.value_or(QMap<QString, QString>{})
                                    .value(QStringLiteral("PATH"), qEnvironmentVariable("PATH")));
        const ProgramInvocation invocation = commandInvocation(commandLine, &sandbox);
        ChildProcessRequest request;
        request.program = fileNameBytes(invocation.program);
        for (const QString &argument : invocation.arguments)
            request.arguments.append(fileNameBytes(argument));
        request.folder = fileNameBytes(folder);
        request.environment = processEnvironmentWith(additions.value_or(QMap<QString, QString>{}));
        // The limit comes from a default-constructed AiSettings.
        request.timeout = std::chrono::seconds(AiSettings{}.commandTimeoutSeconds);
        QCoro::Task<ChildProcessOutcome> running = runInSandbox(sandbox, std::move(request));
        ran.outcome = co_await running;
    }
    // Stands outside the branch so that the waiting caller is also released when no sandbox was
    // found.
    loop.quit();
}

int run(const QStringList &arguments);

const Subcommand sandboxRun{"sandbox-run", "DIR [--network] -- COMMAND...",
                            "run COMMAND in the command sandbox of a project at DIR and exit with its exit code", &run};

int run(const QStringList &arguments) {
    const qsizetype separator = arguments.indexOf(QStringLiteral("--"));
    // The first `--` divides the arguments, so a later one belongs to the command. `DIR -- ls`
    // puts it at 1 and `DIR --network -- ls` at 2; -1 (absent), 0 (no folder) or nothing after it
    // is a usage error.
    if (separator < 1 || separator > 2 || separator + 1 >= arguments.size())
        throw UsageError(QStringLiteral("sandbox-run needs a folder, then -- and the command."));
    const bool network = separator == 2;
    if (network && arguments[1] != QLatin1String("--network"))
        throw UsageError(QStringLiteral("%1 isn't an option of sandbox-run.").arg(arguments[1]));
    const QDir folder(arguments.first());
    if (!folder.exists())
        throw AppError(QStringLiteral("%1 isn't a folder.").arg(arguments.first()));
    // Words are joined with single spaces and form one command line, so a separate `&&` works as
    // an operator. An argument with spaces needs its own quotes to stay one word.
    const QString commandLine = arguments.mid(separator + 1).join(u' ');

    QEventLoop loop;
    Ran ran;
    QCoro::Task<void> running = runSandboxed(folder.absolutePath(), network, commandLine, ran, loop);
    // The coroutine starts running when it is called. If it finished without suspending, its
    // quit() came before exec() and had no effect, and entering the loop now would wait forever.
    if (!running.isReady())
        loop.exec();
    if (!ran.kind)
        throw AppError(sandboxSettingNote(true, std::nullopt).value_or(QString()));
    // A kind was found and the coroutine is done, so outcome has a value here.
    const ChildProcessOutcome &outcome = *ran.outcome;
    switch (outcome.ending) {
    case ChildProcessOutcome::Ending::failedToStart:
        throw AppError(QStringLiteral("Couldn't start the sandbox: %1.")
                           .arg(QString::fromLocal8Bit(std::strerror(outcome.startError))));
    case ChildProcessOutcome::Ending::timedOut:
        throw AppError(QStringLiteral("The command took too long and was stopped."));
    case ChildProcessOutcome::Ending::outputTooLarge:
        throw AppError(QStringLiteral("The command wrote too much output."));
    case ChildProcessOutcome::Ending::exited:
        break;
    }
    // Output is written only after the command has exited, standard output first, so the two
    // streams lose their interleaving. Both are written by size, not as terminated strings.
    writeOutput(outcome.output);
    std::fwrite(outcome.errorOutput.constData(), 1, size_t(outcome.errorOutput.size()), stderr);
    return outcome.exitCode;
}

// Must stay below sandboxRun: objects in one source file are initialized in order, and this one
// uses it at program start.
const RegisterSubcommand registration(sandboxRun);

}  // namespace

}  // namespace pelto::tools_program
