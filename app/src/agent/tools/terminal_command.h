#pragma once
// The model's tool for running one shell command line on the user's computer. The command runs in
// the user's shell in the chat's folder, under a time limit, with git's prompts and pagers turned
// off, and inside the chat's command sandbox unless the model asks to leave it (the user is asked
// first). The result carries the exit code and both output streams, shortened to their start and
// end. A command that outlives its limit is ended with everything it started, even one that ignores
// the terminate signal, and what it printed until then is returned.

#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/genkit.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/runtime/command_sandbox.h"
#include "shared/core/json.h"

namespace pelto::tools {

inline constexpr char kRunTerminalCommandName[] = "runTerminalCommand";

// The model's input. fromJson throws RecordFormatError when `command` is not a text or
// `timeoutSeconds` is neither a number nor null.
struct TerminalCommandInput {
    QString command;
    bool runInBackground = false;
    std::optional<qint64> timeoutSeconds;  // truncated toward zero
    bool unsandboxed = false;

    static TerminalCommandInput fromJson(const Json &json);
};

// The time limit of one call: the asked-for seconds held between 1 and max(600, the user's limit),
// else the user's limit. The model may so ask for a long build even when the user's limit is short.
std::chrono::seconds commandTimeout(const TerminalCommandInput &input, qint64 userLimitSeconds);

// The variables laid over the app's environment for commands the model starts: git's prompt, editor
// and pager turned off where the user has not set them, then the login shell's PATH.
QMap<QString, QString> modelCommandEnvironmentWith(const std::optional<QMap<QString, QString>> &loginShell);
QCoro::Task<QMap<QString, QString>> modelCommandEnvironment();

// Whether the sandbox program can confine a command on this computer; the usual program is probed
// once per run.
QCoro::Task<bool> sandboxCanRun(QString executable);
// Why a command meant for the sandbox did not run when no sandbox can run here.
const QString &noSandboxText();

struct TerminalCommandOptions {
    std::optional<QString> folder;          // none: the home folder, else the app's own
    std::optional<CommandSandbox> sandbox;  // none: runs unsandboxed
    std::shared_ptr<llm::CancelToken> cancel;
    // Between the terminate and the kill signal once the limit passed or the call was cancelled.
    std::chrono::milliseconds grace{2000};
};

// Runs one command line in the foreground and yields {exitCode, stdout, stderr[, timedOut]
// [, sandboxed]}, or {error} when it could not start. With a sandbox that cannot run on this
// computer the command does not run at all: the error says so rather than running it unconfined.
QCoro::Task<Json> runTerminalCommand(QString commandLine, std::chrono::milliseconds limit,
                                     TerminalCommandOptions options);

// Starts a command that keeps running and yields the result of that start.
using BackgroundCommandStart = std::function<QCoro::Task<Json>(QString commandLine, std::optional<QString> folder,
                                                               std::optional<CommandSandbox> sandbox)>;

// The tool as the model sees and calls it; reads the working folder, the user's time limit, the
// sandbox and the cancellation signal from the call's context.
genkit::Tool runTerminalCommandTool(BackgroundCommandStart startInBackground);
std::shared_ptr<const genkit::Tool> defineRunTerminalCommandTool(genkit::Genkit &genkit,
                                                                 BackgroundCommandStart startInBackground);

}  // namespace pelto::tools
