#pragma once
// The app's crash reporter. For now it keeps the last lines of the app log, which a report will carry
// once reports are written; start-up feeds it every line.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <deque>

namespace pelto {

class CrashReporter {
public:
    static constexpr int kKeptLines = 100;

    // Keeps `line`, dropping the oldest beyond the last 100. Lines come from any thread.
    void log(const QString &line);
    // The kept lines, oldest first.
    QStringList lines() const;

private:
    mutable QMutex mutex_;
    std::deque<QString> lines_;
};

// Creates the app's one crash reporter on the first call and returns it.
CrashReporter &installCrashReporting();

}  // namespace pelto
