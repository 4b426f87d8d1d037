/*
 * Finds out by trial whether bubblewrap can sandbox commands here, and words the notice for when
 * it can't. availableSandbox starts the probe on its first call and shares the one result; the
 * probe looks up bwrap on PATH and has bubblewrapWorks run a trivial command in it.
 */
#include "agent/runtime/available_sandbox.h"

#include <QFuture>
#include <qcoro/qcorofuture.h>

#include "agent/tools/process_helpers.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/outside_programs.h"
#include "shared/core/pending_result.h"

namespace pelto {

namespace {

QCoro::Task<std::optional<SandboxKind>> probeSandbox() {
    const std::optional<QString> bwrap = findOnPath(QStringLiteral("bwrap"), qEnvironmentVariable("PATH"));
    if (!bwrap)
        co_return std::nullopt;
    QCoro::Task<bool> probing = bubblewrapWorks(*bwrap);
    const bool works = co_await probing;
    co_return works ? std::optional(SandboxKind::bubblewrap) : std::nullopt;
}

}  // namespace

QCoro::Task<bool> bubblewrapWorks(QString executable) {
    ChildProcessRequest request;
    request.program = fileNameBytes(executable);
    // The trial shows the whole file system read-only, with its own /dev and /proc, and runs the
    // shell's no-op `:`. The command itself can hardly fail, so a non-zero exit points to bwrap or
    // its namespaces.
    request.arguments = {"--die-with-parent",
                         "--unshare-all",
                         "--ro-bind",
                         "/",
                         "/",
                         "--dev",
                         "/dev",
                         "--proc",
                         "/proc",
                         "--",
                         "/bin/sh",
                         "-c",
                         ":"};
    request.environment = processEnvironmentWith({});
    // A bwrap that hangs must not hold up those awaiting the probe; an ending other than a normal
    // exit counts as not working.
    request.timeout = std::chrono::seconds(10);
    request.outputLimit = 64 * 1024;
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    const ChildProcessOutcome outcome = co_await running;
    co_return outcome.ending == ChildProcessOutcome::Ending::exited &&outcome.exitCode == 0;
}

QCoro::Task<std::optional<SandboxKind>> availableSandbox() {
    // A static is initialized once, so callers that arrive while the probe runs await the same
    // future instead of starting another.
    static const QFuture<std::optional<SandboxKind>> probe =
        startPendingResult<std::optional<SandboxKind>>(&probeSandbox);
    QFuture<std::optional<SandboxKind>> pending = probe;
    co_return co_await pending;
}

std::optional<QString> sandboxSettingNote(bool sandboxSetting, std::optional<SandboxKind> available) {
    // With the setting off there is nothing to explain, even where no sandbox exists; only setting
    // on and none available gives the note.
    if (!sandboxSetting || available)
        return std::nullopt;
    return QStringLiteral(
        "Commands can't run in a sandbox on this computer: bubblewrap (bwrap) isn't installed or can't set up its "
        "namespaces here. Until it can, commands run unsandboxed, after asking you.");
}

}  // namespace pelto
