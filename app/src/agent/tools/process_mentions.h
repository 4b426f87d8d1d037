#pragma once
// A running process as the user mentions it in a message: the picker's ranking of the processes for
// what was typed after "@process:", the small text attachment that carries the pick, and reading
// the picks back from a message's attachments for the process tool.

#include <QList>
#include <QString>
#include <vector>

#include "agent/tools/running_processes.h"
#include "shared/models/attachment.h"
#include "shared/models/mentioned_process.h"

namespace pelto::tools {

// At most 8 processes for `query`, best first: an exact name or pid, then a name or pid that starts
// with it, a name that holds it, a command line that holds it; then busier and larger first. The
// system's first processes and `ownPid` are never offered.
std::vector<RunningProcess> matchingProcesses(const std::vector<RunningProcess> &processes, const QString &query,
                                              qint64 ownPid);

Attachment processAttachment(const RunningProcess &process);

// One mention per pid; a later attachment for a pid replaces an earlier one.
MentionedProcesses mentionedProcessesIn(const QList<Attachment> &attachments);

}  // namespace pelto::tools
