/*
 * Counts how many running sandboxed processes rely on each empty mount-point file and deletes the
 * file when the last of them ends. A SandboxLease adds its plan's paths to one table shared by the
 * whole process, and release() subtracts them again exactly once. runInSandbox sets the order:
 * take the lease, wait until the paths in use are noted, run the process, release.
 */
#include "agent/runtime/sandbox_placeholders.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sys/stat.h>

#include "agent/runtime/bubblewrap_plan.h"
#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholder_records.h"
#include "shared/core/app_log.h"
#include "shared/core/file_name_text.h"

namespace pelto {

namespace {

// Placeholder path to the number of running sandboxed processes that use it. Touched only on the
// thread that runs the processes (the UI thread).
QHash<QString, int> &placeholderUses() {
    static QHash<QString, int> uses;
    return uses;
}

// lstat describes a link itself, not its target, so a link to an empty file never passes for a
// regular file. The struct is all zeros after a failure, so callers test found first.
struct stat statWithoutFollowing(const QString &path, bool &found) {
    struct stat info {};
    found = ::lstat(fileNameBytes(path).constData(), &info) == 0;
    return info;
}

bool isEmptyRegularFile(const QString &path) {
    bool found = false;
    const struct stat info = statWithoutFollowing(path, found);
    return found && S_ISREG(info.st_mode) && info.st_size == 0;
}

bool existsWithoutFollowing(const QString &path) {
    bool found = false;
    statWithoutFollowing(path, found);
    return found;
}

}  // namespace

bool isSandboxPlaceholder(const QString &path) {
    // A counted path qualifies whatever is on disk at the moment, even nothing.
    if (placeholderUses().contains(path))
        return true;
    bool found = false;
    const struct stat info = statWithoutFollowing(path, found);
    // The mask keeps the setuid, setgid and sticky bits too, so only exactly 0444 matches: 0644
    // and 04444 both fail.
    return found && S_ISREG(info.st_mode) && info.st_size == 0 && (info.st_mode & 07777) == 0444;
}

SandboxLease::SandboxLease(const CommandSandbox &sandbox) {
    placeholders_ = bubblewrapPlan(sandbox).placeholders;
    for (const QString &path : placeholders_)
        placeholderUses()[path] += 1;
    // Records which commondir files are missing before the command runs. release() deletes only
    // these, so one that was already there stays.
    for (const QString &path : sandbox.protectedPaths) {
        if (path.endsWith(QLatin1String("/.git/commondir")) && !existsWithoutFollowing(path))
            absentCommondirs_.append(path);
    }
}

SandboxLease::~SandboxLease() { release(); }

QCoro::Task<void> SandboxLease::noted() const {
    // Even when another running process uses the same ones, its note may not be written yet.
    if (placeholders_.isEmpty())
        co_return;
    // Passes every path in the table, not just this lease's, so the paths of other running leases
    // are included.
    QCoro::Task<void> noting = notePlaceholdersInUse(placeholderUses().keys());
    co_await noting;
}

void SandboxLease::release() {
    if (released_)
        return;
    // Set before the work, so the destructor's call after an explicit release does nothing. A
    // second pass could take away another process's count.
    released_ = true;
    for (const QString &path : absentCommondirs_) {
        if (!existsWithoutFollowing(path))
            continue;
        appLog(QStringLiteral("Removing the ") + path +
               QStringLiteral(" a sandboxed command made, which would point Git at another config"));
        QFile file(path);
        if (!file.remove())
            appLog(QStringLiteral("Couldn't remove ") + path + QStringLiteral(": ") + file.errorString());
    }
    QHash<QString, int> &uses = placeholderUses();
    bool noLongerUsed = false;
    for (const QString &path : placeholders_) {
        const auto found = uses.find(path);
        // With two leases on one path, the first release finds 2, stores 1 and keeps the file; the
        // second finds 1 and goes on to drop the entry and the file.
        if (found != uses.end() && found.value() > 1) {
            found.value() -= 1;
            continue;
        }
        uses.remove(path);
        noLongerUsed = true;
        // A path that has gained content, or is now a link or a folder, is left alone.
        if (!isEmptyRegularFile(path))
            continue;
        QFile file(path);
        if (!file.remove()) {
            appLog(QStringLiteral("Couldn't remove the sandbox's placeholder ") + path + QStringLiteral(": ") +
                   file.errorString());
        }
    }
    if (noLongerUsed) {
        // Not awaited: a note that still names a removed placeholder is harmless, as only empty
        // read-only files are ever removed by it.
        QCoro::Task<void> noting = notePlaceholdersInUse(uses.keys());
    }
}

QCoro::Task<ChildProcessOutcome> runInSandbox(CommandSandbox sandbox, ChildProcessRequest request) {
    // Should anything below throw, the lease's destructor still does the clean-up.
    SandboxLease lease(sandbox);
    QCoro::Task<void> noting = lease.noted();
    co_await noting;
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    ChildProcessOutcome outcome = co_await running;
    lease.release();
    co_return outcome;
}

}  // namespace pelto
