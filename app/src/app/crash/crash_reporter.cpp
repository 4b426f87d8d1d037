/*
 * Collects redacted log lines in memory and turns errors into report files, one JSON object each.
 * Both ways of recording go through the same steps: redact, drop repeats, take a copy of the log,
 * save, then prune old files. One saves on a worker thread and the other before returning, which
 * the terminate handler needs. A mutex guards the log lines, secrets, seen errors and counter;
 * disk work happens outside it.
 */
#include "app/crash/crash_reporter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <qcoro/qcorofuture.h>

#include "shared/core/app_error.h"
#include "shared/core/app_version.h"
#include "shared/storage/app_data_folder.h"

namespace pelto {

namespace {

constexpr int kKeyStackLines = 8;
constexpr int kStackFrames = 64;
// Shorter values are not looked for by value, since they could match inside ordinary words and
// blot out harmless text.
constexpr qsizetype kShortestSecret = 8;
const QString kRedacted = QStringLiteral("[redacted]");

// OpenAI and Google keys, GitHub's token kinds, and the credential after "Bearer ".
const QRegularExpression &keyPattern() {
    // The lookbehind leaves the word itself in place, so "Bearer " and its credential become
    // "Bearer [redacted]".
    static const QRegularExpression pattern(
        QStringLiteral("sk-[A-Za-z0-9_-]{16,}"
                       "|AIza[A-Za-z0-9_-]{30,}"
                       "|gh[pousr]_[A-Za-z0-9]{20,}"
                       "|github_pat_[A-Za-z0-9_]{20,}"
                       "|(?<=[Bb]earer )[A-Za-z0-9._~+/=-]{20,}"));
    return pattern;
}

QString systemDescription() {
    return QSysInfo::productType() + u' ' + QSysInfo::productVersion() + QStringLiteral(" · Qt ") +
           QString::fromLatin1(qVersion()).section(u' ', 0, 0);
}

QStringList reportFiles(const QString &folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (name.endsWith(QLatin1String(".json")))
            files << dir.filePath(name);
    return files;
}

// File names start with the report's milliseconds since the epoch, so sorting by name puts the
// oldest first. With 23 files, indexes 0 to 2 are removed and 20 stay.
void prune(const QString &folder) {
    QStringList files = reportFiles(folder);
    if (files.size() <= CrashReporter::kKeptReports)
        return;
    files.sort();
    for (qsizetype i = 0; i < files.size() - CrashReporter::kKeptReports; ++i)
        QFile::remove(files[i]);
}

// A terminate handler takes no arguments, so it reaches the reporter and the handler it replaced
// through these.
CrashReporter *installed = nullptr;
std::terminate_handler previousTerminate = nullptr;

// backtrace_symbols returns one allocated block, or null on failure. The names are copied out
// before the single free, and a failure gives an empty text.
QString stackHere() {
    void *frames[kStackFrames];
    const int count = backtrace(frames, kStackFrames);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; i < count && symbols; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    free(symbols);
    return lines.join(u'\n');
}

// Rethrows the exception to learn its type. An AppError gives just its message; a
// std::runtime_error holding "boom" gives "std::runtime_error: boom". The demangled name is
// allocated by the runtime and has to be freed here.
QString errorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        int status = 0;
        char *type = abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status);
        const QString name = status == 0 && type ? QString::fromLatin1(type) : QStringLiteral("std::exception");
        free(type);
        return name + QStringLiteral(": ") + QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("An exception of an unknown type");
    }
}

// An exception nothing caught: reported before the process ends as it would have.
[[noreturn]] void reportAndEnd() {
    if (installed) {
        // This is null when terminate was called with no exception being handled, and rethrowing a
        // null pointer is not allowed, hence the check below.
        const std::exception_ptr error = std::current_exception();
        installed->recordNow(error ? errorText(error) : QStringLiteral("The app ended without an exception"),
                             stackHere(), QStringLiteral("platform"));
    }
    if (previousTerminate)
        previousTerminate();
    // Reached when there was no earlier handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

}  // namespace

CrashReporter::CrashReporter(std::optional<QString> folder, std::optional<QString> home)
    : folder_(std::move(folder)), home_(std::move(home)), system_(systemDescription()) {}

// Replaces the whole list, so callers pass every secret in use each time. Filtering and sorting
// happen before the lock is taken, to hold it briefly.
void CrashReporter::setSecrets(QStringList secrets) {
    secrets.removeIf([](const QString &secret) { return secret.size() < kShortestSecret; });
    // The longest first, so a secret that holds another is taken out whole.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QMutexLocker locker(&mutex_);
    secrets_ = std::move(secrets);
}

// Known secrets go first, while the text is still as given: replacing the home folder earlier
// would change a secret that contains its path, and it would no longer match. This takes the
// mutex, which is not recursive, so it must not be called with the mutex held.
QString CrashReporter::redact(const QString &text) const {
    QString redacted = text;
    {
        QMutexLocker locker(&mutex_);
        for (const QString &secret : secrets_)
            redacted.replace(secret, kRedacted);
    }
    redacted.replace(keyPattern(), kRedacted);
    // A home of "/" would otherwise turn each slash in the text into "~".
    if (home_ && home_->size() >= 2)
        redacted.replace(*home_, QStringLiteral("~"));
    return redacted;
}

void CrashReporter::log(const QString &line) {
    // Redaction locks the mutex itself and so has to finish before the lock below.
    const QString stamped = QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss")) + u' ' + redact(line);
    QMutexLocker locker(&mutex_);
    lines_.push_back(stamped);
    while (lines_.size() > kKeptLines)
        lines_.pop_front();
}

QStringList CrashReporter::lines() const {
    QMutexLocker locker(&mutex_);
    return QStringList(lines_.begin(), lines_.end());
}

std::optional<CrashReport> CrashReporter::make(const QString &error, const QString &stack, const QString &source,
                                               const std::optional<QString> &context) {
    CrashReport report;
    report.error = redact(error);
    report.stack = redact(stack);
    // Repeats are recognised by the redacted error and the first eight stack lines. Stacks that
    // differ only further out count as the same error, and so do texts that differ only in a
    // redacted secret.
    const QString key = report.error + u'\n' + report.stack.split(u'\n').mid(0, kKeyStackLines).join(u'\n');
    report.time = QDateTime::currentDateTimeUtc();
    {
        // Checking and inserting under one lock lets just one of two threads with the same error
        // make a report. The counter keeps ids apart within one millisecond. The key stays even if
        // saving fails later, so that error is not tried again in this run.
        QMutexLocker locker(&mutex_);
        if (reported_.contains(key))
            return std::nullopt;
        reported_.insert(key);
        report.id = QString::number(report.time.toMSecsSinceEpoch()) + u'-' + QString::number(counter_++);
        report.log = QStringList(lines_.begin(), lines_.end());
    }
    report.source = source;
    if (context)
        report.context = redact(*context);
    report.version = QString::fromLatin1(kAppVersion);
    report.system = system_;
    return report;
}

void CrashReporter::save(const CrashReport &report) const {
    if (!folder_ || !QDir().mkpath(*folder_))
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half-written report under the final name.
    QSaveFile file(QDir(*folder_).filePath(report.id + QStringLiteral(".json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(toJsonBytes(report.toJson()));
    // Old reports are removed only once the new one is in place, so a failed write costs none of
    // them.
    if (file.commit())
        prune(*folder_);
}

// The texts are taken by value because a coroutine can outlive its caller's arguments.
QCoro::Task<std::optional<CrashReport>> CrashReporter::record(QString error, QString stack, QString source,
                                                              std::optional<QString> context) {
    const std::optional<CrashReport> report = make(error, stack, source, context);
    if (!report)
        co_return std::nullopt;
    const CrashReport made = *report;
    // The worker uses this object, so the reporter must live until the writing ends.
    QFuture<void> writing = QtConcurrent::run([this, made] { save(made); });
    co_await writing;
    co_return made;
}

std::optional<CrashReport> CrashReporter::recordNow(const QString &error, const QString &stack, const QString &source,
                                                    const std::optional<QString> &context) {
    const std::optional<CrashReport> report = make(error, stack, source, context);
    if (report)
        save(*report);
    // A report is returned even if it could not be saved; none means a repeat.
    return report;
}

QCoro::Task<std::vector<CrashReport>> CrashReporter::reports() const {
    const std::optional<QString> folder = folder_;
    if (!folder)
        co_return {};
    // The worker gets its own copy of the folder and does not touch the reporter.
    QFuture<std::vector<CrashReport>> reading = QtConcurrent::run([folder] {
        std::vector<CrashReport> found;
        for (const QString &path : reportFiles(*folder)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const std::optional<Json> json = parseJson(file.readAll());
            if (!json)
                continue;
            if (std::optional<CrashReport> report = CrashReport::fromJson(*json))
                found.push_back(std::move(*report));
        }
        // Ordered by the time stored in each report, not by file name.
        std::sort(found.begin(), found.end(),
                  [](const CrashReport &a, const CrashReport &b) { return a.time > b.time; });
        return found;
    });
    co_return co_await reading;
}

// Removes the files but not the record of errors seen, so an error already reported in this run
// stays a repeat.
QCoro::Task<void> CrashReporter::deleteAll() const {
    const std::optional<QString> folder = folder_;
    if (!folder)
        co_return;
    QFuture<void> deleting = QtConcurrent::run([folder] {
        for (const QString &path : reportFiles(*folder))
            QFile::remove(path);
    });
    co_await deleting;
}

CrashReporter &installCrashReporting() {
    // Never destroyed: log lines may still arrive while other static objects go away.
    static CrashReporter *const reporter = [] {
        const std::optional<QString> data = appDataFolder();
        // An unset HOME reads as empty, and USERPROFILE is tried next. With neither, no home
        // folder is replaced.
        std::optional<QString> home = qEnvironmentVariable("HOME");
        if (home->isEmpty())
            home = qEnvironmentVariableIsEmpty("USERPROFILE") ? std::nullopt
                                                              : std::optional(qEnvironmentVariable("USERPROFILE"));
        auto *made =
            new CrashReporter(data ? std::optional(*data + QStringLiteral("/crash_reports")) : std::nullopt, home);
        // Set before the handler is installed, so that the handler finds a reporter from its first
        // possible call.
        installed = made;
        previousTerminate = std::set_terminate(reportAndEnd);
        return made;
    }();
    return *reporter;
}

CrashReporter *crashReporter() { return installed; }

}  // namespace pelto
