// `pelto-tools processes`: the computer's processes as the process picker lists them, one line each:
// pid, parent pid and name, tab-separated, to set beside `ps -A -o pid=,ppid=,comm=`.
// `pelto-tools ports PID`: the TCP addresses PID listens on, one a line, to set beside
// `lsof -nP -a -p PID -iTCP -sTCP:LISTEN`.
#include "agent/tools/running_processes.h"
#include "finish_task.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int listProcesses(const QStringList &arguments) {
    if (!arguments.isEmpty())
        throw UsageError(QStringLiteral("processes takes no arguments."));
    const std::vector<tools::RunningProcess> processes = finish(tools::listRunningProcesses());
    QByteArray out;
    for (const tools::RunningProcess &process : processes)
        out += QStringLiteral("%1\t%2\t%3\n").arg(process.pid).arg(process.parentPid).arg(process.name).toUtf8();
    writeOutput(out);
    return processes.empty() ? 1 : 0;
}

int listPorts(const QStringList &arguments) {
    bool ok = false;
    const qint64 pid = arguments.size() == 1 ? arguments[0].toLongLong(&ok) : 0;
    if (!ok || pid <= 0)
        throw UsageError(QStringLiteral("ports takes one process id."));
    const QStringList ports = finish(tools::listeningPortsOf(pid));
    writeOutput(ports.isEmpty() ? QByteArray() : (ports.join(u'\n') + u'\n').toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand processesRegistration({"processes", "",
                                                "pid, parent pid and name of every process, tab-separated",
                                                listProcesses});
const RegisterSubcommand portsRegistration({"ports", "PID", "the TCP addresses PID listens on", listPorts});

}  // namespace pelto::tools_program
