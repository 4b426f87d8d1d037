/*
 * Ends a process and its descendants, with SIGTERM first and SIGKILL after a grace period.
 * killProcessTree takes a descriptor for the root, then for the descendants found in one `ps`
 * listing and, given a mark, for adopted orphans that carry it. Both rounds of signals go through
 * these descriptors, and also to the process group when the root leads it. The coroutine suspends
 * for the listing and for the grace period, and processes may end or start meanwhile.
 */
#include "agent/tools/kill_process_tree.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <qcoro/qcorotimer.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "agent/tools/process_helpers.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/orphan_reaper.h"
#include "shared/core/outside_programs.h"

namespace pelto {

namespace {

// A process held by a descriptor, so a signal cannot reach another that took over its id.
struct HeldProcess {
    pid_t pid = -1;
    // Stays -1 when the process could not be opened, for instance because it has ended, and
    // `signal` then does nothing. Copies of the struct share the descriptor, so it must be closed
    // just once.
    int descriptor = -1;
};

HeldProcess hold(pid_t pid) { return {pid, int(::syscall(SYS_pidfd_open, pid, 0))}; }

void signal(const HeldProcess &process, int number) {
    if (process.descriptor >= 0)
        ::syscall(SYS_pidfd_send_signal, process.descriptor, number, nullptr, 0);
}

// An environment is a few kilobytes; one past this bound is searched no further.
constexpr qint64 kEnvironmentLimit = 1 << 20;

bool carries(pid_t pid, const QByteArray &entry) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray environment = file.read(kEnvironmentLimit);
    // Entries in environ end in a zero byte. Matching it on both sides keeps a value `12-3` from
    // being found in `12-34`; the first entry has no zero before it and needs the separate test.
    return environment.startsWith(entry + '\0') || environment.contains('\0' + entry + '\0');
}

QCoro::Task<QByteArray> listProcesses() {
    const std::optional<QString> ps = findOnPath(QStringLiteral("ps"), qEnvironmentVariable("PATH"));
    // Without `ps` the listing is empty, so no descendants are found, but the root, its group and
    // marked orphans are still signalled.
    if (!ps)
        co_return QByteArray();
    ChildProcessRequest request;
    request.program = fileNameBytes(*ps);
    // The empty names after `=` suppress the heading line, leaving rows of two numbers.
    request.arguments = {"-A", "-o", "pid=", "-o", "ppid="};
    request.environment = processEnvironmentWith({});
    request.timeout = std::chrono::seconds(10);
    request.outputLimit = 16 << 20;
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    const ChildProcessOutcome outcome = co_await running;
    co_return outcome.output;
}

}  // namespace

// Maps each parent to its children, then walks down from `pid` with a stack. Rows `10 1`, `11 10`
// and `12 11` with pid 10 give 11 and 12; `pid` itself is left out.
std::vector<pid_t> descendantsIn(const QByteArray &psOutput, pid_t pid) {
    QHash<pid_t, QList<pid_t>> children;
    for (const QByteArray &line : psOutput.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool pidOk = false, parentOk = false;
        const pid_t child = pid_t(fields[0].toInt(&pidOk));
        const pid_t parent = pid_t(fields[1].toInt(&parentOk));
        if (pidOk && parentOk)
            children[parent].append(child);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> stack = {pid};
    while (!stack.empty()) {
        const pid_t next = stack.back();
        stack.pop_back();
        for (const pid_t child : children.value(next)) {
            // A listing taken while processes come and go could hold a loop; each pid counts once.
            if (child == pid || std::find(found.begin(), found.end(), child) != found.end())
                continue;
            found.push_back(child);
            stack.push_back(child);
        }
    }
    return found;
}

ProcessTreeMark ProcessTreeMark::next() {
    static std::atomic<quint64> counter{0};
    // The application's pid separates instances running at once, and the atomic counter separates
    // calls within one.
    return {QStringLiteral("PELTO_PROCESS_TREE"),
            QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter)};
}

QByteArray ProcessTreeMark::entry() const { return fileNameBytes(name) + '=' + fileNameBytes(value); }

QCoro::Task<void> killProcessTree(pid_t pid, std::chrono::milliseconds grace, std::optional<ProcessTreeMark> mark) {
    // To kill(), 0 and negative numbers mean groups or every process, so they must not get
    // through.
    if (pid <= 0)
        co_return;
    // The root is held before the first suspension, as it could end during the listing and its id
    // pass to another process.
    std::vector<HeldProcess> tree = {hold(pid)};
    QCoro::Task<QByteArray> listing = listProcesses();
    const QByteArray processes = co_await listing;
    std::vector<pid_t> members = descendantsIn(processes, pid);
    // A process whose parent has ended gets a new parent, so the listing no longer ties it to
    // `pid`; the mark in its environment still does.
    if (mark) {
        const QByteArray entry = mark->entry();
        for (const pid_t orphan : adoptedChildren()) {
            if (orphan == pid || !carries(orphan, entry))
                continue;
            members.push_back(orphan);
            for (const pid_t descendant : descendantsIn(processes, orphan))
                members.push_back(descendant);
        }
    }
    // An orphan may also turn up as another's descendant. std::unique drops only neighbouring
    // duplicates, hence the sort; a pid left twice would be opened twice.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    for (const pid_t member : members) {
        if (member != pid)
            tree.push_back(hold(member));
    }
    // The group reaches children that were started after the listing.
    const bool leadsGroup = ::getpgid(pid) == pid;
    if (leadsGroup && tree.front().descriptor >= 0)
        ::kill(-pid, SIGTERM);
    for (const HeldProcess &process : tree)
        signal(process, SIGTERM);
    QCoro::Task<void> waiting = QCoro::sleepFor(grace);
    co_await waiting;
    // Asked again because the root may have gone during the wait. Once it has been reaped getpgid
    // fails, and only the held processes get SIGKILL.
    if (leadsGroup && tree.front().descriptor >= 0 && ::getpgid(pid) == pid)
        ::kill(-pid, SIGKILL);
    for (const HeldProcess &process : tree) {
        signal(process, SIGKILL);
        if (process.descriptor >= 0)
            ::close(process.descriptor);
    }
    // Adopted orphans that were ended are the app's to reap; the periodic reaping would too, later.
    QTimer::singleShot(std::chrono::milliseconds(200), [] { reapEndedOrphans(); });
}

}  // namespace pelto
