#pragma once
// What the kernel tells of a process in /proc/<pid>/stat that the app's process handling needs.

#include <QtGlobal>
#include <optional>
#include <sys/types.h>

namespace pelto {

struct ProcessStat {
    char state = 0;  // 'Z' for one that ended and was not reaped yet
    pid_t parent = 0;
    pid_t group = 0;
    // When it started, in clock ticks since boot: with its id, it names one process even after the
    // id is handed to another.
    qulonglong startTicks = 0;
};

// None when the process is gone or the file is not as the kernel writes it.
std::optional<ProcessStat> readProcessStat(qint64 pid);

}  // namespace pelto
