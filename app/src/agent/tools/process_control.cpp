/*
 * Carries out one action on a mentioned process and reports the outcome as JSON. controlProcess
 * lists the processes, checks that the pid still belongs to the mentioned one, then either
 * describes it or sends a signal and lists again to see what became of it. The same identity check
 * serves before and after the signal, so a pid taken over by a newcomer counts as the old process
 * having ended. Listing, ports and signals go through ProcessOperations, so a caller can replace
 * each of them.
 */
#include "agent/tools/process_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <qcoro/qcorosignal.h>

namespace pelto::tools {

namespace {

// The pointer leads into the given vector and is valid until that vector changes.
const RunningProcess *findPid(const std::vector<RunningProcess> &processes, qint64 pid) {
    for (const RunningProcess &process : processes)
        if (process.pid == pid)
            return &process;
    return nullptr;
}

bool isSameProcess(const RunningProcess &listed, const MentionedProcess &mentioned) {
    if (listed.pid != mentioned.pid)
        return false;
    // With a start time, the name isn't compared: a shell that runs `exec sleep` keeps its pid and
    // start time but changes its name, and still matches. The name decides when no start time was
    // recorded.
    return mentioned.started ? listed.started == *mentioned.started : listed.name == mentioned.name;
}

// Pause and resume leave the process alive, so waiting for it to disappear would use up the whole
// wait for nothing.
bool waitsForEnd(ProcessAction action) {
    return action == ProcessAction::interrupt || action == ProcessAction::terminate || action == ProcessAction::kill;
}

}  // namespace

const std::vector<ProcessAction> &allProcessActions() {
    // parseProcessAction searches this list, so an action missing here can't be parsed even if it
    // has a name.
    static const std::vector<ProcessAction> actions = {ProcessAction::inspect,   ProcessAction::interrupt,
                                                       ProcessAction::terminate, ProcessAction::kill,
                                                       ProcessAction::pause,     ProcessAction::resume};
    return actions;
}

QString processActionName(ProcessAction action) {
    switch (action) {
    case ProcessAction::inspect:
        return QStringLiteral("inspect");
    case ProcessAction::interrupt:
        return QStringLiteral("interrupt");
    case ProcessAction::terminate:
        return QStringLiteral("terminate");
    case ProcessAction::kill:
        return QStringLiteral("kill");
    case ProcessAction::pause:
        return QStringLiteral("pause");
    case ProcessAction::resume:
        return QStringLiteral("resume");
    }
    return {};
}

// The match is exact: "kill" is found, "Kill" gives nullopt.
std::optional<ProcessAction> parseProcessAction(const QString &name) {
    for (const ProcessAction action : allProcessActions())
        if (processActionName(action) == name)
            return action;
    return std::nullopt;
}

bool signalProcess(qint64 pid, ProcessAction action) {
    int number = 0;
    switch (action) {
    case ProcessAction::inspect:
        return false;
    case ProcessAction::interrupt:
        number = SIGINT;
        break;
    case ProcessAction::terminate:
        number = SIGTERM;
        break;
    case ProcessAction::kill:
        number = SIGKILL;
        break;
    case ProcessAction::pause:
        number = SIGSTOP;
        break;
    case ProcessAction::resume:
        number = SIGCONT;
        break;
    }
    // 0 and negative numbers would signal process groups, not a process.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // The range check above keeps the cast from cutting the number down to another pid. True means
    // that the signal was sent, not that the process has reacted to it.
    return ::kill(pid_t(pid), number) == 0;
}

// The parameters are taken by value so that they stay alive in the coroutine's frame across each
// co_await.
QCoro::Task<Json> controlProcess(MentionedProcess mentioned, ProcessAction action, ProcessOperations operations) {
    const qint64 pid = mentioned.pid;
    const qint64 ownPid = operations.ownPid > 0 ? operations.ownPid : QCoreApplication::applicationPid();
    QCoro::Task<std::vector<RunningProcess>> listing = operations.list();
    std::vector<RunningProcess> processes = co_await listing;
    const RunningProcess *found = findPid(processes, pid);
    if (!found)
        co_return Json{{"pid", pid}, {"running", false}, {"note", "It isn't running any more."}};
    if (!isSameProcess(*found, mentioned))
        co_return Json{{"error", QStringLiteral("Process %1 has exited, and its number now belongs to another process "
                                                "(%2), which the user didn't mention, so nothing was done.")
                                     .arg(pid)
                                     .arg(found->name)}};
    // A copy, because `found` points into `processes`, which the loop below replaces, while the
    // name is still needed for the result.
    const RunningProcess process = *found;

    // Comes before the refusal of the system's processes and the app, so those can be inspected
    // though not signalled.
    if (action == ProcessAction::inspect) {
        Json result = process.toJson();
        result["running"] = true;
        Json children = Json::array();
        // Collects direct children; a child's own children don't appear.
        for (const RunningProcess &other : processes)
            if (other.parentPid == pid)
                children.push_back(Json{{"pid", other.pid}, {"name", other.name}, {"command", other.command}});
        result["children"] = children;
        QCoro::Task<QStringList> reading = operations.listeningPorts(pid);
        const QStringList ports = co_await reading;
        if (!ports.isEmpty())
            result["listening"] = ports;
        co_return result;
    }

    if (pid <= 1 || pid == ownPid)
        co_return Json{
            {"error", QStringLiteral("Process %1 is %2, so it can't be controlled.")
                          .arg(pid)
                          .arg(pid == ownPid ? QStringLiteral("Pelto itself") : QStringLiteral("the system's"))}};
    const QString actionName = processActionName(action);
    if (!operations.signal(pid, action))
        co_return Json{{"error", QStringLiteral("Couldn't %1 process %2 (%3); it may belong to another user or the "
                                                "system.")
                                     .arg(actionName)
                                     .arg(pid)
                                     .arg(process.name)}};

    QElapsedTimer clock;
    clock.start();
    std::optional<RunningProcess> now;
    // Lists at least once after the signal. Pause and resume stop after that first look; the
    // others go on until the process is gone or the wait is over. With 5000 ms and a 250 ms pause,
    // that is about 20 rounds at most.
    while (true) {
        QCoro::Task<std::vector<RunningProcess>> relisting = operations.list();
        processes = co_await relisting;
        const RunningProcess *again = findPid(processes, pid);
        // Empty both when the pid is gone and when another process has it now.
        now = again && isSameProcess(*again, mentioned) ? std::optional<RunningProcess>(*again) : std::nullopt;
        if (!now || !waitsForEnd(action) || clock.elapsed() >= operations.wait.count())
            break;
        // Awaiting a timer lets the event loop run on between listings, where a sleep would block
        // the thread.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(std::chrono::milliseconds(250));
        auto paused = qCoro(&pause, &QTimer::timeout);
        co_await paused;
    }

    Json result = Json::object();
    result["pid"] = pid;
    result["name"] = process.name;
    result["action"] = actionName;
    result["running"] = now.has_value();
    // Left out once the process has ended, as there is no state to report then.
    if (now && now->stat)
        result["stopped"] = now->isStopped();
    // A process may handle or ignore this signal, so still running is a normal outcome and the
    // model is told how to go on.
    if (now && action == ProcessAction::terminate)
        result["note"] = "It hasn't quit yet; check again with inspect, or use kill if it won't.";
    co_return result;
}

}  // namespace pelto::tools
