#include "shared/core/app_log.h"

#include <QLoggingCategory>
#include <memory>
#include <mutex>

namespace pelto {

Q_LOGGING_CATEGORY(peltoLog, "pelto")

void defaultAppLog(const QString &line) { qCInfo(peltoLog).noquote() << line; }

namespace {

// The current function behind a shared pointer: a writer takes its own reference under the lock
// and calls outside it, so a replacement never frees a function that is still running, and a log
// function may itself log or replace the log.
struct CurrentLog {
    std::mutex mutex;
    std::shared_ptr<const AppLogFunction> function = std::make_shared<const AppLogFunction>(defaultAppLog);
};

CurrentLog &currentLog() {
    // Never destroyed, so the destructors of other static objects can still log.
    static CurrentLog *const current = new CurrentLog;
    return *current;
}

}  // namespace

void appLog(const QString &line) {
    std::shared_ptr<const AppLogFunction> function;
    {
        CurrentLog &current = currentLog();
        const std::lock_guard lock(current.mutex);
        function = current.function;
    }
    (*function)(line);
}

AppLogFunction replaceAppLog(AppLogFunction log) {
    auto replacement = std::make_shared<const AppLogFunction>(log ? std::move(log) : AppLogFunction(defaultAppLog));
    std::shared_ptr<const AppLogFunction> previous;
    {
        CurrentLog &current = currentLog();
        const std::lock_guard lock(current.mutex);
        previous = std::exchange(current.function, std::move(replacement));
    }
    // A copy: the shared original may still be running on another thread.
    return *previous;
}

}  // namespace pelto
