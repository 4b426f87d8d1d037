/*
 * Reads and rewrites one JSON object on disk. A read takes no lock and relies on writes that
 * replace the file as a whole. An update takes the sibling lock first, loads the content under it,
 * applies its changes and writes the result, so no two updates start from the same old content.
 * Both go through load, whose purpose decides whether a failure ends in an empty object or an
 * exception.
 */
#include "shared/storage/preferences_file.h"

#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pelto {

namespace {

constexpr int lockWaitMs = 10000;

// An exclusive lock on a sibling file for the time of one update. The kernel drops it when its holder
// dies, so a writer killed mid-update never leaves the store locked.
class UpdateLock {
public:
    explicit UpdateLock(const QString &file) {
        const QString path = file + QStringLiteral(".lock");
        // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy
        // would hold the lock after the destructor has closed this one.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw FileSystemError::fromErrno(QStringLiteral("lock"), file, errno);
        QElapsedTimer waited;
        waited.start();
        // Tries without blocking and sleeps between tries, because a blocking flock could not give
        // up after lockWaitMs.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // Copied at once, since close and other calls may overwrite errno.
            const int error = errno;
            if ((error != EWOULDBLOCK && error != EINTR) || waited.elapsed() > lockWaitMs) {
                ::close(fd_);
                if (error != EWOULDBLOCK && error != EINTR)
                    throw FileSystemError::fromErrno(QStringLiteral("lock"), file, error);
                throw FileSystemError(QStringLiteral("lock"), file,
                                      QStringLiteral("another program keeps the preferences locked"));
            }
            QThread::msleep(2);
        }
    }
    ~UpdateLock() { ::close(fd_); }
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

private:
    int fd_ = -1;
};

}  // namespace

PreferencesFile::PreferencesFile(QString path) : path_(std::move(path)) {}

Json PreferencesFile::read() const { return load(Purpose::read); }

// The purpose matters only on failure: an update would write its result over the file, so it may
// not carry on from an empty object while the old text is unsaved.
Json PreferencesFile::load(Purpose purpose) const {
    QFile file(path_);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly)) {
        // Writing over a file we could not read would lose it: only a plain read may go on empty.
        if (purpose == Purpose::update)
            throw FileSystemError(QStringLiteral("read"), path_, file.errorString());
        appLog(QStringLiteral("Could not read the preferences file %1 (%2); the defaults are used for now.")
                   .arg(path_, file.errorString()));
        return Json::object();
    }
    const QByteArray text = file.readAll();
    std::optional<Json> json = parseJson(text);
    // Valid JSON of another kind, such as [1], is treated like broken text.
    if (json && json->is_object())
        return std::move(*json);

    QString kept;
    try {
        kept = keepBeside(QString(), text);
    } catch (const FileSystemError &e) {
        // An update must not replace the only copy of the user's settings.
        if (purpose == Purpose::update)
            throw;
        appLog(QStringLiteral("The preferences file %1 is not a JSON object and could not be kept (%2); the "
                              "defaults are used for now.")
                   .arg(path_, e.message()));
        return Json::object();
    }
    appLog(QStringLiteral("The preferences file %1 is not a JSON object; its text is kept in %2 and the app "
                          "starts from default settings.")
               .arg(path_, kept));
    return Json::object();
}

void PreferencesFile::update(const std::vector<Change> &changes) const {
    // The lock file lives in this folder too, so the folder comes first. A failure here shows when
    // the lock cannot be opened.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const UpdateLock lock(path_);
    // Loaded only once the lock is held: content read before the wait would lack the keys another
    // writer stored meanwhile.
    Json values = load(Purpose::update);
    for (const auto &[key, value] : changes) {
        if (value)
            values[key.toStdString()] = *value;
        else
            values.erase(key.toStdString());
    }
    writeBytesAtomicallySync(path_, toJsonBytes(values, 2));
}

QString PreferencesFile::keepBeside(const QString &label, const QByteArray &text) const {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    const QFileInfo info(path_);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(12));
    QString name = info.completeBaseName();
    // A label such as a/b becomes a_b, so it cannot point into another folder.
    if (!label.isEmpty())
        name += QLatin1Char('.') + QString(label).replace(unsafe, QStringLiteral("_"));
    name += QStringLiteral(".unreadable-") + digest + QStringLiteral(".json");
    const QString backup = info.absoluteDir().filePath(name);
    // The name carries the text's digest, so an existing file already stands for this text.
    if (!QFileInfo::exists(backup))
        writeBytesAtomicallySync(backup, text);
    return backup;
}

}  // namespace pelto
