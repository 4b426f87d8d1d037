#include "features/git/git_runner.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/git_command_line.h"
#include "shared/core/outside_programs.h"

extern char **environ;

namespace pelto {

namespace {

const QStringList &fixedOptions() {
    static const QStringList options{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"),
                                     QStringLiteral("-c"), QStringLiteral("color.ui=false"),
                                     QStringLiteral("-c"), QStringLiteral("color.diff=false")};
    return options;
}

// The app's own environment with the given entries laid over it, in order.
std::map<QByteArray, QByteArray> environmentWith(const std::vector<const GitEnvironment *> &layers) {
    std::map<QByteArray, QByteArray> entries;
    for (char **entry = environ; entry && *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        if (equals)
            entries[QByteArray(*entry, equals - *entry)] = QByteArray(equals + 1);
    }
    for (const GitEnvironment *layer : layers) {
        for (const auto &[name, value] : *layer)
            entries[fileNameBytes(name)] = fileNameBytes(value);
    }
    return entries;
}

QString systemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

GitRunResult failure(QString message) { return GitRunResult::failure(GitError(std::move(message))); }

// What a run that hands its standard output over as it arrives keeps of its own.
struct StreamedOutput {
    qsizetype size = 0;
    bool tooLarge = false;
    QByteArray errorOutput;
};

}  // namespace

GitRunner::GitRunner(QString program, GitEnvironmentSource extraEnvironment)
    : program_(std::move(program)), extraEnvironment_(std::move(extraEnvironment)) {}

QCoro::Task<GitRunResult> GitRunner::tryRun(QString folder, QStringList arguments, GitRunOptions options) const {
    std::optional<GitEnvironment> extra;
    if (extraEnvironment_) {
        QCoro::Task<std::optional<GitEnvironment>> extraTask = extraEnvironment_();
        extra = co_await extraTask;
    }
    static const GitEnvironment fixed{{QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
                                      {QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0")}};
    std::vector<const GitEnvironment *> layers;
    if (extra)
        layers.push_back(&*extra);
    layers.push_back(&fixed);
    layers.push_back(&options.env);
    const std::map<QByteArray, QByteArray> environment = environmentWith(layers);

    // Named in failures by its subcommand, past any settings given before it.
    const QString subcommand = arguments.value(gitSubcommandIndex(arguments));
    QString program = program_;
    if (!program.contains(u'/')) {
        const auto path = environment.find("PATH");
        const std::optional<QString> found =
            findOnPath(program, path == environment.end() ? std::nullopt : std::optional(fileNameText(path->second)));
        if (!found)
            co_return failure(QStringLiteral("Couldn't start %1: %2.").arg(program, systemMessage(ENOENT)));
        program = *found;
    }

    ChildProcessRequest request;
    request.program = fileNameBytes(program);
    for (const QString &argument : gitCommandLine(fixedOptions() + arguments, options.hooks))
        request.arguments.append(fileNameBytes(argument));
    request.folder = fileNameBytes(folder);
    for (const auto &[name, value] : environment)
        request.environment.append(name + '=' + value);
    request.input = std::move(options.input);
    request.timeout = options.timeout;
    request.outputLimit = options.outputLimit;
    // Handed-over output is no longer bounded by the child process, so the bound is kept here: past
    // it the rest is dropped and the run fails as one that printed too much.
    auto streamed = std::make_shared<StreamedOutput>();
    if (options.onOutput) {
        request.onOutput = [streamed, onOutput = options.onOutput, limit = options.outputLimit](QByteArrayView chunk,
                                                                                                bool errorStream) {
            streamed->size += chunk.size();
            if (streamed->size > limit) {
                streamed->tooLarge = true;
                return;
            }
            if (errorStream)
                streamed->errorOutput += chunk;
            else
                onOutput(chunk);
        };
    }

    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    ChildProcessOutcome outcome = co_await running;
    if (options.onOutput) {
        outcome.errorOutput = std::move(streamed->errorOutput);
        if (streamed->tooLarge && outcome.ending == ChildProcessOutcome::Ending::exited)
            outcome.ending = ChildProcessOutcome::Ending::outputTooLarge;
    }

    using Ending = ChildProcessOutcome::Ending;
    switch (outcome.ending) {
    case Ending::failedToStart:
        co_return failure(
            QStringLiteral("Couldn't start %1 in %2: %3.").arg(program_, folder, systemMessage(outcome.startError)));
    case Ending::timedOut:
        co_return failure(QStringLiteral("git ") + subcommand + QStringLiteral(" took longer than ") +
                          QString::number(std::chrono::duration_cast<std::chrono::seconds>(options.timeout).count()) +
                          QStringLiteral(" seconds."));
    case Ending::outputTooLarge:
        co_return failure(QStringLiteral("git ") + subcommand + QStringLiteral(" printed more than ") +
                          QString::number(options.outputLimit >> 20) + QStringLiteral(" MiB."));
    case Ending::exited:
        break;
    }
    const auto &allowed = options.allowedExitCodes;
    if (std::find(allowed.begin(), allowed.end(), outcome.exitCode) != allowed.end())
        co_return GitRunResult::success(std::move(outcome.output));
    QString message = QString::fromUtf8(outcome.errorOutput).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(outcome.output).trimmed();
    co_return failure(std::move(message));
}

QCoro::Task<QByteArray> GitRunner::runBytes(QString folder, QStringList arguments, GitRunOptions options) const {
    QCoro::Task<GitRunResult> running = tryRun(std::move(folder), std::move(arguments), std::move(options));
    GitRunResult result = co_await running;
    co_return std::move(result).valueOrThrow();
}

QCoro::Task<QString> GitRunner::run(QString folder, QStringList arguments, GitRunOptions options) const {
    QCoro::Task<QByteArray> running = runBytes(std::move(folder), std::move(arguments), std::move(options));
    const QByteArray output = co_await running;
    co_return QString::fromUtf8(output);
}

}  // namespace pelto
