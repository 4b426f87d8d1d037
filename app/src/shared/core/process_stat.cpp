#include "shared/core/process_stat.h"

#include <QFile>
#include <QList>

namespace pelto {

std::optional<ProcessStat> readProcessStat(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.read(4096);
    // The command name in parentheses may hold spaces and parentheses; the fields after it do not.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Counted from the state, the third field of the file.
    constexpr int kParent = 1, kGroup = 2, kStartTime = 19;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() <= kStartTime || fields.at(0).size() != 1)
        return std::nullopt;
    bool parentOk = false, groupOk = false, ticksOk = false;
    ProcessStat result{fields.at(0).at(0), pid_t(fields.at(kParent).toInt(&parentOk)),
                       pid_t(fields.at(kGroup).toInt(&groupOk)), fields.at(kStartTime).toULongLong(&ticksOk)};
    if (!parentOk || !groupOk || !ticksOk)
        return std::nullopt;
    return result;
}

}  // namespace pelto
