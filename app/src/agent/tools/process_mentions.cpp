/*
 * Ranks running processes against what the user typed, writes a chosen one as "key: value" text
 * lines, and parses such attachments back into mentions. matchingProcesses() filters and sorts
 * through rankOf(), where a lower rank is a better match. processAttachment() and
 * mentionedProcessesIn() are the two ends of one text format, so the keys "pid", "name" and
 * "started" must be the same in both.
 */
#include "agent/tools/process_mentions.h"

#include <QHash>
#include <algorithm>

namespace pelto::tools {

namespace {

// Expects a query already in lower case, since it lowers only the process's side. A pid matches
// whole or from its start: "23" finds 2345 with rank 1, but not 1234 by its number.
std::optional<int> rankOf(const RunningProcess &process, const QString &query) {
    const QString name = process.name.toLower();
    const QString pid = QString::number(process.pid);
    if (query.isEmpty() || name == query || pid == query)
        return 0;
    if (name.startsWith(query) || pid.startsWith(query))
        return 1;
    if (name.contains(query))
        return 2;
    if (process.command.toLower().contains(query))
        return 3;
    return std::nullopt;
}

// The shortest decimal that reads back as the same number, with ".0" on a whole number.
QString cpuText(double value) {
    // Seventeen significant digits are enough to restore any double, so this is the fallback if no
    // shorter form does. For 12.5, one and two digits read back as other numbers and three give
    // "12.5".
    QString text = QString::number(value, 'g', 17);
    for (int precision = 1; precision <= 17; ++precision) {
        const QString shorter = QString::number(value, 'g', precision);
        if (shorter.toDouble() == value) {
            text = shorter;
            break;
        }
    }
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

std::vector<RunningProcess> matchingProcesses(const std::vector<RunningProcess> &processes, const QString &query,
                                              qint64 ownPid) {
    const QString lowered = query.toLower();
    // The pointers refer into `processes`, so just the entries finally chosen are copied.
    std::vector<std::pair<int, const RunningProcess *>> ranked;
    for (const RunningProcess &process : processes) {
        if (process.pid == 0 || process.pid == 1 || process.pid == ownPid)
            continue;
        if (const std::optional<int> rank = rankOf(process, lowered))
            ranked.emplace_back(*rank, &process);
    }
    // Match quality decides before load: a rank 1 process at 0% comes ahead of a rank 2 process at
    // 90%. An unknown CPU share counts as 0, and full ties keep the order of the input.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        const double cpuA = a.second->cpuPercent.value_or(0), cpuB = b.second->cpuPercent.value_or(0);
        if (cpuA != cpuB)
            return cpuA > cpuB;
        return a.second->memoryBytes > b.second->memoryBytes;
    });
    std::vector<RunningProcess> best;
    for (std::size_t i = 0; i < ranked.size() && i < 8; ++i)
        best.push_back(*ranked[i].second);
    return best;
}

Attachment processAttachment(const RunningProcess &process) {
    QStringList lines;
    lines << QStringLiteral("pid: ") + QString::number(process.pid) << QStringLiteral("name: ") + process.name
          << QStringLiteral("started: ") + process.started
          << QStringLiteral("parent pid: ") + QString::number(process.parentPid);
    if (process.user)
        lines << QStringLiteral("user: ") + *process.user;
    // The line is left out when no state was read, so a missing value is not shown as "false".
    if (process.stat)
        lines << QStringLiteral("stopped: ") + (process.isStopped() ? QStringLiteral("true") : QStringLiteral("false"));
    if (process.cpuPercent)
        lines << QStringLiteral("cpu: ") + cpuText(*process.cpuPercent) + u'%';
    lines << QStringLiteral("memory: ") + memoryMegabytes(process.memoryBytes) + QStringLiteral(" MB")
          << QStringLiteral("command: ") + process.command;
    return Attachment(QStringLiteral("%1 (%2)").arg(process.name).arg(process.pid), QStringLiteral("text/x-process"),
                      lines.join(u'\n'));
}

MentionedProcesses mentionedProcessesIn(const QList<Attachment> &attachments) {
    MentionedProcesses mentioned;
    for (const Attachment &attachment : attachments) {
        if (!attachment.isProcess())
            continue;
        QHash<QString, QString> values;
        for (const QString &line : attachment.data().split(u'\n')) {
            // Starting at index 1 rules out an empty key. The first ": " splits the line, so
            // "name: a: b" gives the key "name" and the value "a: b".
            const qsizetype colon = line.indexOf(QStringLiteral(": "), 1);
            if (colon < 1)
                continue;
            const QString key = line.left(colon);
            // The first value for a key wins. The command comes last in the text, so a line break
            // in it followed by "pid: 5" does not replace the pid read earlier.
            if (!values.contains(key))
                values.insert(key, line.mid(colon + 2));
        }
        bool ok = false;
        const qint64 pid = values.value(QStringLiteral("pid")).toLongLong(&ok);
        // A missing pid reads as an empty string, which fails to convert, so that attachment
        // yields no mention.
        if (!ok)
            continue;
        MentionedProcess process;
        process.pid = pid;
        process.name = values.value(QStringLiteral("name"));
        if (values.contains(QStringLiteral("started")))
            process.started = values.value(QStringLiteral("started"));
        mentioned.insert(pid, process);
    }
    return mentioned;
}

}  // namespace pelto::tools
