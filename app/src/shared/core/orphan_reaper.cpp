/*
 * Finds this process's children through /proc, reaps the ended ones that nobody else will reap and
 * lists the living ones. A repeating timer set up by adoptOrphans drives the reaping. Both the
 * reaping and the listing read a child's state first and then look its pid up among the claimed
 * ones under one mutex, so a child just being started elsewhere is not taken for an orphan. That
 * mutex is not recursive, so the functions here that lock it must be called without it held.
 */
#include "shared/core/orphan_reaper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared/core/process_stat.h"

namespace pelto {

namespace {

// Orphans that end are reaped this often; until then each is a zombie holding only its entry.
constexpr std::chrono::seconds kReapInterval{5};
// A children list of one thread; far beyond any real count of children.
constexpr qint64 kChildrenListLimit = 1 << 20;

std::atomic_bool adopting{false};

// Touched only under childClaimsMutex(); claimChild relies on its caller to hold it.
QSet<pid_t> &claimed() {
    static QSet<pid_t> pids;
    return pids;
}

// This process's children, from each thread's list; by a walk of every process where the kernel
// keeps no such lists.
std::vector<pid_t> ownChildren() {
    std::vector<pid_t> children;
    bool listed = false;
    for (const QString &thread : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(QStringLiteral("/proc/self/task/") + thread + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        // Set even when the list turns out empty, so a process without children returns at once
        // instead of walking all of /proc.
        listed = true;
        for (const QByteArray &field : list.read(kChildrenListLimit).split(' ')) {
            bool ok = false;
            const pid_t pid = pid_t(field.trimmed().toInt(&ok));
            if (ok && pid > 0)
                children.push_back(pid);
        }
    }
    if (listed)
        return children;
    const pid_t self = ::getpid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok)
            continue;
        const std::optional<ProcessStat> state = readProcessStat(pid);
        if (state && state->parent == self)
            children.push_back(pid);
    }
    return children;
}

}  // namespace

void adoptOrphans() {
    if (adopting.exchange(true))
        return;
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
        // Lowered again so that adoptsOrphans does not report a role the kernel refused, and a
        // later call can retry.
        adopting = false;
        return;
    }
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { reapEndedOrphans(); });
    timer->start(kReapInterval);
}

bool adoptsOrphans() { return adopting; }

void reapEndedOrphans() {
    if (!adopting)
        return;
    const pid_t ownGroup = ::getpgrp();
    for (const pid_t pid : ownChildren()) {
        const std::optional<ProcessStat> state = readProcessStat(pid);
        if (!state || state->state != 'Z' || state->group == ownGroup)
            continue;
        // Waits out a start in progress, after which that child's claim is visible to the check
        // below. The lock is taken anew for each pid, so starters are not held up for the whole
        // pass.
        const std::lock_guard lock(childClaimsMutex());
        if (!claimed().contains(pid))
            ::waitpid(pid, nullptr, WNOHANG);
    }
}

std::vector<pid_t> adoptedChildren() {
    std::vector<pid_t> adopted;
    const pid_t ownGroup = ::getpgrp();
    for (const pid_t pid : ownChildren()) {
        const std::optional<ProcessStat> state = readProcessStat(pid);
        if (!state || state->state == 'Z' || state->group == ownGroup)
            continue;
        const std::lock_guard lock(childClaimsMutex());
        if (!claimed().contains(pid))
            adopted.push_back(pid);
    }
    return adopted;
}

std::mutex &childClaimsMutex() {
    static std::mutex mutex;
    return mutex;
}

void claimChild(pid_t pid) { claimed().insert(pid); }

// A claim left behind would shield an unrelated orphan that is later given the same pid number.
void releaseChild(pid_t pid) {
    const std::lock_guard lock(childClaimsMutex());
    claimed().remove(pid);
}

}  // namespace pelto
