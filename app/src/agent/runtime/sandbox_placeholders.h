#pragma once
// The empty files bubblewrap leaves in the project as mount points for protected paths that did
// not exist, and the clean-up after a sandboxed command. Several commands of one project can run
// at once and share a placeholder, so each is counted and removed only when the last command that
// uses it ends. A ".git/commondir" that a command created is removed too: it would point git at a
// configuration of the command's choosing.

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/core/child_process.h"

namespace pelto {

struct CommandSandbox;

// Whether `path` is a placeholder: counted as one now, or an empty regular file (not followed
// through a link) that is read-only for everybody.
bool isSandboxPlaceholder(const QString &path);

// Holds the placeholders of one sandboxed process for as long as it runs. Taken before the process
// starts; released when it has ended (or failed to start), at the latest when destroyed. The
// placeholders in use are noted in the app's data folder (sandbox_placeholder_records.h), so that
// those of an app that was killed are removed at its next start.
class SandboxLease {
public:
    explicit SandboxLease(const CommandSandbox &sandbox);
    ~SandboxLease();
    SandboxLease(const SandboxLease &) = delete;
    SandboxLease &operator=(const SandboxLease &) = delete;

    // Completes once the placeholders are noted; awaited before the process starts.
    QCoro::Task<void> noted() const;
    void release();

private:
    QStringList placeholders_;
    QStringList absentCommondirs_;
    bool released_ = false;
};

// Runs the request (whose program and arguments already go through the sandbox) while holding a
// lease on the sandbox's placeholders.
QCoro::Task<ChildProcessOutcome> runInSandbox(CommandSandbox sandbox, ChildProcessRequest request);

}  // namespace pelto
