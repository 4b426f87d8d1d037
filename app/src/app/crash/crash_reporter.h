#pragma once
// The app's crash reporter: it keeps the last 100 lines of the app log and, when an error escapes
// to the top, writes one JSON report of it into the reports folder, at most one per distinct error
// in a run and at most 20 on disk. Keys, tokens, every secret the app holds and the home folder are
// taken out of everything it keeps. Nothing is sent anywhere.
//
// An exception that escapes an event handler or a slot ends the process: C++ cannot carry on from
// a frame that unwound through the event loop. The reporter writes its report from the terminate
// handler first, on the thread that threw, with the stack as it was at the throw.

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/crash/crash_report.h"

namespace pelto {

class CrashReporter {
public:
    static constexpr int kKeptLines = 100;
    static constexpr int kKeptReports = 20;

    // `folder`: where reports go; none: they are made but not saved. `home`: replaced by "~".
    CrashReporter(std::optional<QString> folder, std::optional<QString> home);

    // Keeps `line`, redacted and stamped with the UTC time, dropping the oldest beyond the last 100.
    // Lines come from any thread.
    void log(const QString &line);
    // The kept lines, oldest first.
    QStringList lines() const;
    // The secret values the app holds now (API keys, credentials in addresses), taken out by value.
    void setSecrets(QStringList secrets);
    QString redact(const QString &text) const;

    // Makes the report and saves it off the calling thread; none when the error was reported before.
    QCoro::Task<std::optional<CrashReport>> record(QString error, QString stack, QString source,
                                                   std::optional<QString> context = std::nullopt);
    // The same, written before it returns: for a process about to end.
    std::optional<CrashReport> recordNow(const QString &error, const QString &stack, const QString &source,
                                         const std::optional<QString> &context = std::nullopt);
    // The saved reports, newest first; unreadable files are left out.
    QCoro::Task<std::vector<CrashReport>> reports() const;
    QCoro::Task<void> deleteAll() const;

    std::optional<QString> folder() const { return folder_; }
    QString system() const { return system_; }

private:
    std::optional<CrashReport> make(const QString &error, const QString &stack, const QString &source,
                                    const std::optional<QString> &context);
    void save(const CrashReport &report) const;

    std::optional<QString> folder_;
    std::optional<QString> home_;
    QString system_;
    mutable QMutex mutex_;
    std::deque<QString> lines_;
    QStringList secrets_;
    QSet<QString> reported_;
    int counter_ = 0;
};

// Creates the app's one crash reporter on the first call, writing into the app data folder's
// "crash_reports", and reports exceptions that escape to the top; returns it.
CrashReporter &installCrashReporting();
// The installed reporter, or null.
CrashReporter *crashReporter();

}  // namespace pelto
