#pragma once
// Ending a process the app started together with everything it started in turn. A command may
// ignore the terminate signal or leave children behind that hold its output open, so the whole
// tree gets the terminate signal first and, after a short grace period, the kill signal. The tree
// is taken from `ps` before any signal is sent, and each process is held by a process descriptor,
// so a process id that is reused in the meantime is never signalled. A process that left the tree
// (its parent ended, and it left the group too) is found among the orphans the app adopted
// (shared/core/orphan_reaper.h) by the mark in its environment that it inherited from the command.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <sys/types.h>
#include <vector>

namespace pelto {

// An environment variable that every process of one command inherits, unique in this run of the
// app.
struct ProcessTreeMark {
    QString name;
    QString value;

    static ProcessTreeMark next();
    QByteArray entry() const;  // "NAME=value"
};

// The descendants of `pid` in `ps -A -o pid= -o ppid=` output, depth first, in the order listed.
std::vector<pid_t> descendantsIn(const QByteArray &psOutput, pid_t pid);

// Sends the terminate signal to `pid`, its process group when it leads one, its descendants and,
// with a mark, the adopted orphans that carry it and their descendants, then the kill signal to
// those still there after `grace`. Completes when the kill signal is sent; never fails.
QCoro::Task<void> killProcessTree(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(2),
                                  std::optional<ProcessTreeMark> mark = std::nullopt);

}  // namespace pelto
