#include "app/crash/crash_reporter.h"

namespace pelto {

void CrashReporter::log(const QString &line) {
    QMutexLocker locker(&mutex_);
    lines_.push_back(line);
    while (lines_.size() > kKeptLines)
        lines_.pop_front();
}

QStringList CrashReporter::lines() const {
    QMutexLocker locker(&mutex_);
    return QStringList(lines_.begin(), lines_.end());
}

CrashReporter &installCrashReporting() {
    // Never destroyed: log lines may still arrive while other static objects go away.
    static CrashReporter *const reporter = new CrashReporter;
    return *reporter;
}

}  // namespace pelto
