#include "agent/tools/running_processes.h"

#include <QFile>
#include <QFuture>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

#include "agent/tools/process_helpers.h"
#include "shared/core/app_log.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/outside_programs.h"

namespace pelto::tools {

namespace {

// A busy computer lists a few thousand processes with long command lines; far more is not `ps`.
constexpr qsizetype kListingLimit = qsizetype(64) << 20;
// Far past what any computer runs; a bound on the names kept.
constexpr qsizetype kMostProcesses = 1 << 20;

ChildProcessRequest psRequest(const QString &program, QList<QByteArray> arguments) {
    ChildProcessRequest request;
    request.program = fileNameBytes(program);
    request.arguments = std::move(arguments);
    // Fixed number and date formats, whatever the user's locale.
    request.environment = processEnvironmentWith({{QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    request.timeout = std::chrono::seconds(10);
    request.outputLimit = kListingLimit;
    return request;
}

QString outcomeProblem(const ChildProcessOutcome &outcome) {
    switch (outcome.ending) {
    case ChildProcessOutcome::Ending::failedToStart:
        return QStringLiteral("ps could not start (errno %1)").arg(outcome.startError);
    case ChildProcessOutcome::Ending::timedOut:
        return QStringLiteral("ps took longer than 10 seconds");
    case ChildProcessOutcome::Ending::outputTooLarge:
        return QStringLiteral("ps printed too much");
    case ChildProcessOutcome::Ending::exited:
        break;
    }
    return {};
}

}  // namespace

QString memoryMegabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

Json RunningProcess::toJson() const {
    Json json = Json::object();
    json["pid"] = pid;
    json["name"] = name;
    json["command"] = command;
    json["parentPid"] = parentPid;
    if (user)
        json["user"] = *user;
    if (stat)
        json["stopped"] = isStopped();
    if (cpuPercent)
        json["cpuPercent"] = *cpuPercent;
    json["memoryMB"] = memoryMegabytes(memoryBytes);
    json["started"] = started;
    return json;
}

namespace {

// The next run of non-blank characters after `at`, skipping the blanks before it; `at` ends after it.
QStringView nextField(QStringView line, qsizetype &at) {
    while (at < line.size() && line[at].isSpace())
        ++at;
    const qsizetype start = at;
    while (at < line.size() && !line[at].isSpace())
        ++at;
    return line.mid(start, at - start);
}

bool onlyOf(QStringView field, QStringView others = {}) {
    if (field.isEmpty())
        return false;
    for (const QChar c : field)
        if (!c.isDigit() && !others.contains(c))
            return false;
    return true;
}

}  // namespace

// A plain reader of the fields rather than a pattern per line: the picker waits for it, and a pattern
// with eight captures over a few thousand lines cost as much as a tenth of ps's own run.
std::vector<RunningProcess> parseUnixProcesses(const QString &psText, const QString &commText) {
    QHash<qint64, QString> names;
    for (const QStringView line : QStringView(commText).split(u'\n')) {
        qsizetype at = 0;
        const QStringView pid = nextField(line, at);
        // Linux's comm is the bare name already; a kernel thread's holds a "/" (kworker/0:1) that
        // is part of the name, so it is taken whole.
        const QStringView name = line.mid(at).trimmed();
        if (onlyOf(pid) && !name.isEmpty())
            names.insert(pid.toLongLong(), name.toString());
    }

    std::vector<RunningProcess> processes;
    for (const QStringView line : QStringView(psText).split(u'\n')) {
        qsizetype at = 0;
        const QStringView pid = nextField(line, at), parent = nextField(line, at);
        const QStringView user = nextField(line, at), stat = nextField(line, at);
        const QStringView cpuField = nextField(line, at), rss = nextField(line, at);
        QStringView started[5];
        for (QStringView &field : started)
            field = nextField(line, at);
        if (!onlyOf(pid) || !onlyOf(parent) || user.isEmpty() || stat.isEmpty() || !onlyOf(cpuField, u".,") ||
            !onlyOf(rss) || started[1].isEmpty() || !onlyOf(started[2]) || !onlyOf(started[3], u":") ||
            !onlyOf(started[4]))
            continue;
        bool pidOk = false, parentOk = false, memoryOk = false, cpuOk = false;
        RunningProcess process;
        process.pid = pid.toLongLong(&pidOk);
        process.parentPid = parent.toLongLong(&parentOk);
        if (!pidOk || !parentOk)
            continue;
        process.user = user.toString();
        process.stat = stat.toString();
        const double cpu = cpuField.toString().replace(u',', u'.').toDouble(&cpuOk);
        if (cpuOk && std::isfinite(cpu))
            process.cpuPercent = cpu;
        const qint64 kibibytes = rss.toLongLong(&memoryOk);
        // A resident size past what any computer holds is a misread line, not memory.
        process.memoryBytes = memoryOk && kibibytes < (qint64(1) << 40) ? kibibytes * 1024 : 0;
        process.started = started[0].toString();
        for (int i = 1; i < 5; ++i)
            process.started += u' ' + started[i].toString();
        const QString commandLine = line.mid(at).trimmed().toString();
        const QString firstWord = commandLine.section(u' ', 0, 0);
        process.name = names.value(process.pid, firstWord.section(u'/', -1));
        process.command = commandLine.isEmpty() ? process.name : commandLine;
        processes.push_back(std::move(process));
    }
    return processes;
}

namespace {

bool succeeded(const ChildProcessOutcome &outcome) {
    const QString problem = outcomeProblem(outcome);
    if (!problem.isEmpty())
        appLog(QStringLiteral("listRunningProcesses: ") + problem);
    return problem.isEmpty() && outcome.exitCode == 0;
}

}  // namespace

QCoro::Task<std::vector<RunningProcess>> listRunningProcesses() {
    const std::optional<QString> ps = findOnPath(QStringLiteral("ps"), qEnvironmentVariable("PATH"));
    if (!ps) {
        appLog(QStringLiteral("listRunningProcesses: ps isn't installed"));
        co_return std::vector<RunningProcess>();
    }
    // The short names are read from /proc while ps runs: a second ps beside the first costs the
    // picker half as much time again, reading a thousand small files costs a few milliseconds.
    QCoro::Task<ChildProcessOutcome> full =
        runChildProcess(psRequest(*ps, {"-A", "-ww", "-o", "pid=,ppid=,user=,stat=,%cpu=,rss=,lstart=,args="}));
    QFuture<std::optional<QString>> procNames = QtConcurrent::run([] { return readProcessNames(); });
    const ChildProcessOutcome fullOutcome = co_await full;
    std::optional<QString> names = co_await procNames;
    std::optional<ChildProcessOutcome> namesOutcome;
    if (!names) {
        QCoro::Task<ChildProcessOutcome> shortNames = runChildProcess(psRequest(*ps, {"-A", "-o", "pid=,comm="}));
        namesOutcome = co_await shortNames;
        names = QString::fromUtf8(namesOutcome->output);
    }
    if (!succeeded(fullOutcome) || (namesOutcome && !succeeded(*namesOutcome)))
        co_return std::vector<RunningProcess>();
    co_return parseUnixProcesses(QString::fromUtf8(fullOutcome.output), *names);
}

std::optional<QString> readProcessNames(const QString &procRoot) {
    // Plain system calls: Qt's file classes look each path up several times, and this reads a
    // thousand files while the user waits for a picker.
    const QByteArray rootPath = QFile::encodeName(procRoot);
    const std::unique_ptr<DIR, int (*)(DIR *)> root(opendir(rootPath.constData()), closedir);
    if (!root)
        return std::nullopt;
    QString text;
    qsizetype count = 0;
    // Processes come and go while the folder is read: one that ended is skipped.
    while (const dirent *entry = readdir(root.get())) {
        char *end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (pid <= 0 || !end || *end != '\0')
            continue;
        const QByteArray path = rootPath + '/' + entry->d_name + "/comm";
        const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The kernel keeps at most 64 bytes of a name.
        char name[64];
        const ssize_t length = read(fd, name, sizeof name);
        close(fd);
        if (length <= 0)
            continue;
        const QString trimmed = QString::fromUtf8(name, qsizetype(length)).trimmed();
        if (trimmed.isEmpty())
            continue;
        text += QString::number(pid) + u' ' + trimmed + u'\n';
        if (++count >= kMostProcesses)
            break;
    }
    return count ? std::optional<QString>(text) : std::nullopt;
}

QStringList listeningAddressesIn(const QByteArray &lsofOutput) {
    QStringList addresses;
    QSet<QString> seen;
    for (const QByteArray &line : lsofOutput.split('\n')) {
        if (!line.startsWith('n'))
            continue;
        const QString address = QString::fromUtf8(line.mid(1));
        if (!seen.contains(address)) {
            seen.insert(address);
            addresses.append(address);
        }
    }
    return addresses;
}

QCoro::Task<QStringList> listeningPortsOf(qint64 pid) {
    const std::optional<QString> lsof = findOnPath(QStringLiteral("lsof"), qEnvironmentVariable("PATH"));
    if (!lsof || pid <= 0)
        co_return QStringList();
    ChildProcessRequest request =
        psRequest(*lsof, {"-nP", "-a", "-p", QByteArray::number(pid), "-iTCP", "-sTCP:LISTEN", "-Fn"});
    request.timeout = std::chrono::seconds(5);
    request.outputLimit = 4 << 20;
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    const ChildProcessOutcome outcome = co_await running;
    // lsof exits with 1 when the process has no such sockets; what it printed still counts.
    if (outcome.ending != ChildProcessOutcome::Ending::exited)
        co_return QStringList();
    co_return listeningAddressesIn(outcome.output);
}

}  // namespace pelto::tools
