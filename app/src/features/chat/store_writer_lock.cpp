#include "features/chat/store_writer_lock.h"

#include <QFile>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "features/chat/chat_file_names.h"
#include "l10n/app_localizations.h"
#include "shared/core/file_system_error.h"

namespace pelto {

namespace {

// A lock file held by this process and how many handles share it. A second descriptor of the same
// file would conflict with the first one's lock, so every store of the folder uses this one; it is
// closed, and the lock dropped, together with the last handle, under the registry's mutex, so that
// a new store of the folder never meets a lock that is about to go.
using FileKey = std::pair<unsigned long long, unsigned long long>;

struct Held {
    int fd = -1;
    int users = 0;
};

// Never destroyed: a store that some static keeps (a test's, or one a late save still holds) lets go
// of its lock while the program exits, after statics made later than it are gone.
std::mutex &registryMutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::map<FileKey, Held> &registry() {
    static auto *held = new std::map<FileKey, Held>;
    return *held;
}

}  // namespace

std::shared_ptr<const StoreWriterLock> StoreWriterLock::acquire(const QString &folder) {
    std::error_code madeFolder;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), madeFolder);
    if (madeFolder)
        throw FileSystemError::fromErrno(QStringLiteral("create the folder"), folder, madeFolder.value());
    const QString path = writerLockPath(folder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw FileSystemError::fromErrno(QStringLiteral("open"), path, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileSystemError::fromErrno(QStringLiteral("stat"), path, error);
    }
    const FileKey key{status.st_dev, status.st_ino};
    const std::lock_guard guard(registryMutex());
    auto &held = registry();
    if (const auto found = held.find(key); found != held.end()) {
        ::close(fd);
        ++found->second.users;
        return std::shared_ptr<const StoreWriterLock>(new StoreWriterLock(key));
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        throw FileSystemError::fromErrno(QStringLiteral("lock"), path, error);
    }
    held.emplace(key, Held{fd, 1});
    return std::shared_ptr<const StoreWriterLock>(new StoreWriterLock(key));
}

StoreWriterLock::~StoreWriterLock() {
    const std::lock_guard guard(registryMutex());
    auto &held = registry();
    const auto found = held.find(key_);
    if (found == held.end() || --found->second.users > 0)
        return;
    ::close(found->second.fd);
    held.erase(found);
}

ConversationStoreBusyError::ConversationStoreBusyError(const QString &folder)
    : AppError(AppLocalizations::current().conversationStoreBusy(folder)) {}

}  // namespace pelto
