#include "features/chat/chat_file_io.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "features/chat/chat_file_names.h"
#include "features/chat/chat_record_writer.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"
#include "shared/core/json_in_place.h"

namespace pelto {

namespace {

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

class FileHandle {
public:
    FileHandle(const QString &path, int flags) : fd_(::open(nativePath(path).constData(), flags | O_CLOEXEC, 0644)) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

FileStamp stampOf(const struct stat &status) {
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + qint64(status.st_mtim.tv_nsec) / 1'000'000 -
                                (status.st_mtim.tv_sec < 0 && status.st_mtim.tv_nsec % 1'000'000 != 0 ? 1 : 0);
    return {milliseconds, qint64(status.st_size)};
}

}  // namespace

FileStamp fileStamp(const QString &path) {
    struct stat status {};
    if (::stat(nativePath(path).constData(), &status) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("stat"), path, errno);
    return stampOf(status);
}

std::vector<ListedFile> listFiles(const QString &folder, QByteArrayView suffix) {
    DIR *dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        throw FileSystemError::fromErrno(QStringLiteral("list"), folder, errno);
    const std::unique_ptr<DIR, int (*)(DIR *)> closing(dir, ::closedir);
    std::vector<ListedFile> files;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                throw FileSystemError::fromErrno(QStringLiteral("list"), folder, errno);
            return files;
        }
        const QByteArrayView name(entry->d_name);
        // The type the listing gives spares a look at folders and the like; only a name that may
        // be a chat file is looked at, once, for its type, time and size together.
        if (!name.endsWith(suffix) ||
            (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN))
            continue;
        const QString fileName = QFile::decodeName(name.toByteArray());
        const QString path = folder + u'/' + fileName;
        struct stat status {};
        if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) != 0) {
            if (errno == ENOENT)
                continue;
            throw FileSystemError::fromErrno(QStringLiteral("stat"), path, errno);
        }
        if (S_ISREG(status.st_mode))
            files.push_back({fileName, path, stampOf(status)});
    }
}

QByteArray readWholeFile(const QString &path, qint64 limit) {
    const FileHandle file(path, O_RDONLY);
    if (!file.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("open"), path, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("stat"), path, errno);
    if (status.st_size > limit)
        throw FileSystemError(QStringLiteral("read"), path, QStringLiteral("the file is larger than the app reads"));
    QByteArray bytes;
    // Room after the bytes lets a JSON parse read the file's lines where they lie.
    bytes.reserve(qsizetype(status.st_size) + jsonReadAhead);
    bytes.resize(qsizetype(status.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
        }
        if (n == 0)
            break;  // it shrank meanwhile; what was read is what there is
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

std::optional<qint64> appendableLength(const QString &path, std::optional<qint64> expectedLength) {
    const FileHandle file(path, O_RDONLY);
    if (!file.isOpen())
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("stat"), path, errno);
    const qint64 length = status.st_size;
    if (length == 0 || (expectedLength && *expectedLength != length))
        return std::nullopt;
    char last = 0;
    ssize_t n;
    do
        n = ::pread(file.fd(), &last, 1, length - 1);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
    if (n != 1 || last != '\n')
        return std::nullopt;
    return length;
}

void appendToFile(const QString &path, const QByteArray &bytes) {
    const FileHandle file(path, O_WRONLY | O_APPEND);
    if (!file.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("open"), path, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("stat"), path, errno);
    const off_t before = status.st_size;
    try {
        writeFully(file.fd(), bytes, path);
        // On the disk before the save goes on: a later step of the same save may delete attachments
        // only this record stopped referring to, and a power cut must not bring back the old record
        // without them.
        if (::fdatasync(file.fd()) != 0)
            throw FileSystemError::fromErrno(QStringLiteral("sync"), path, errno);
    } catch (const FileSystemError &) {
        // A record that is not all on the disk is cut off again at once: the file then ends where
        // the last whole record did and stays open to appends, instead of carrying a torn line.
        while (::ftruncate(file.fd(), before) != 0 && errno == EINTR) {
        }
        throw;
    }
}

ChatFileWritten writeChatFile(const ChatFileWrite &write) {
    if (write.change) {
        if (const std::optional<qint64> length = appendableLength(write.path, write.expectedLength)) {
            const qint64 whole = wholeRecordLength(write.metadata, *write.messages);
            // Appends may let the file grow to twice what a rewrite would make it, plus a margin
            // that keeps small chats from being rewritten on every change.
            if (*length + write.change->size() <= 2 * whole + 65'536) {
                appendToFile(write.path, *write.change);
                const FileStamp stamp = fileStamp(write.path);
                return {true, *length + write.change->size(), stamp};
            }
        }
    }
    const QByteArray whole = wholeRecord(write.metadata, *write.messages);
    writeBytesAtomicallySync(write.path, whole);
    return {false, whole.size(), fileStamp(write.path)};
}

FileStamp writeChatMetadata(const QString &folder, const QString &id, const QByteArray &metadata, bool mayAppend) {
    const QString path = chatFilePath(folder, id);
    if (mayAppend && appendableLength(path, std::nullopt)) {
        appendToFile(path, metadataRecord(metadata));
        return fileStamp(path);
    }
    const QByteArray bytes = readWholeFile(path, chatFileLimit);
    ChatFileContent content = readChatFile(bytes, spareAfter(bytes));
    keepDamagedLines(folder, id, content.damaged);
    std::optional<Json> replaced = parseJson(metadata);
    if (!replaced || !replaced->is_object())
        throw FileSystemError(QStringLiteral("write"), path, QStringLiteral("the chat's settings are not an object"));
    replaced->erase("messages");
    (*replaced)["messages"] = std::move(content.conversation["messages"]);
    writeBytesAtomicallySync(path, toJsonBytes(*replaced) + '\n');
    return fileStamp(path);
}

void keepDamagedLines(const QString &folder, const QString &id, const std::vector<DamagedLine> &damaged) {
    for (const DamagedLine &line : damaged) {
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(line.text, QCryptographicHash::Sha256).toHex().left(16));
        const QString path =
            damagedLinesFolder(folder) + u'/' + chatFileName(id).chopped(5) + u'-' + digest + QStringLiteral(".txt");
        if (!QFile::exists(path))
            writeBytesAtomicallySync(path, line.text + '\n');
    }
}

}  // namespace pelto
