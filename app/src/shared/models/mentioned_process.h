#pragma once
// A process the user pointed the agent at with "@process:", as its attachment recorded it. The
// agent may look at or signal only these, and only while the pid still belongs to the same process.

#include <QMap>
#include <QString>
#include <optional>

namespace pelto {

struct MentionedProcess {
    QString name;
    qint64 pid = 0;
    std::optional<QString> started;  // the start time as `ps` printed it; none in older attachments
};

// Keyed by pid.
using MentionedProcesses = QMap<qint64, MentionedProcess>;

}  // namespace pelto
