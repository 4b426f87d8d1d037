#pragma once
// The computer's processes as `ps` lists them, the TCP ports one of them listens on as `lsof`
// reports them, and the signals the process tool sends. Listing and port reading never fail: a
// missing program, a time-out or a bad exit gives an empty answer (listing failures are logged).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/core/json.h"

namespace pelto::tools {

struct RunningProcess {
    qint64 pid = 0;
    qint64 parentPid = 0;
    QString name;     // the short name
    QString command;  // the full command line; the name when `ps` printed none
    std::optional<QString> user;
    std::optional<QString> stat;  // the state letters
    std::optional<double> cpuPercent;
    qint64 memoryBytes = 0;  // resident
    QString started;         // as `ps` prints it, white space folded

    bool isStopped() const { return stat && stat->startsWith(u'T'); }
    // {pid, name, command, parentPid, user?, stopped?, cpuPercent?, memoryMB, started}
    Json toJson() const;
};

// Megabytes with one decimal, as the process's JSON form and attachment write them.
QString memoryMegabytes(qint64 bytes);

// The lines of `ps -A -ww -o pid=,ppid=,user=,stat=,%cpu=,rss=,lstart=,args=` joined with the short
// names of `ps -A -o pid=,comm=`. Lines of another shape are skipped.
std::vector<RunningProcess> parseUnixProcesses(const QString &psText, const QString &commText);
// Every process's short name as `ps -A -o pid=,comm=` prints it, read from the kernel's process
// folder; none when the folder is missing or empty. Reads files: call it off the UI thread.
std::optional<QString> readProcessNames(const QString &procRoot = QStringLiteral("/proc"));

QCoro::Task<std::vector<RunningProcess>> listRunningProcesses();

// The addresses and ports `pid` listens on for TCP, as `lsof -Fn` names them, first seen first.
QCoro::Task<QStringList> listeningPortsOf(qint64 pid);
// The `n` lines of `lsof -Fn` output, without duplicates.
QStringList listeningAddressesIn(const QByteArray &lsofOutput);

}  // namespace pelto::tools
