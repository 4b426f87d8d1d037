/*
 * Turns git's raw output into text and lists, and looks at files and folders with plain system
 * calls. Output is handled as bytes first and converted by fileNameText only after it has been
 * split or trimmed, so separators are found before any conversion. Failures to stat, open or read
 * become false or an empty optional, not exceptions.
 */
#include "features/git/git_client_support.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/core/file_name_text.h"
#include "shared/models/left_whole_characters.h"

namespace pelto {

const QString kEndOfOptions = QStringLiteral("--end-of-options");

GitRunOptions literalPaths() {
    GitRunOptions options;
    options.env[QStringLiteral("GIT_LITERAL_PATHSPECS")] = QStringLiteral("1");
    return options;
}

// The note is added on top of the limit: 11 units with a limit of 10 give at most 10 plus the
// note's 14.
QString cutForModel(const QString &text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    return leftWholeCharacters(text, limit) + QStringLiteral("\n\u2026 (truncated)");
}

// Null entries stand for tasks that succeeded; if all are null the call simply returns.
void rethrowFirst(std::initializer_list<std::exception_ptr> errors) {
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// Only line breaks go, so "main\r\n" gives "main" while trailing spaces stay.
QString gitLine(const QByteArray &output) {
    qsizetype end = output.size();
    while (end > 0 && (output[end - 1] == '\n' || output[end - 1] == '\r'))
        --end;
    return fileNameText(QByteArrayView(output).first(end));
}

QStringList gitLines(const QByteArray &output) {
    QStringList lines;
    for (const QByteArrayView line : splitBytes(output, '\n')) {
        const QByteArrayView trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (!trimmed.isEmpty())
            lines.append(fileNameText(trimmed));
    }
    return lines;
}

QStringList gitNulList(const QByteArray &output) {
    QStringList entries;
    for (const QByteArrayView entry : splitBytes(output, '\0')) {
        if (!entry.isEmpty())
            entries.append(fileNameText(entry));
    }
    return entries;
}

QString absoluteGitPath(const QString &folder, const QString &path) {
    return path.startsWith(u'/') ? path : folder + u'/' + path;
}

// stat follows links, so a link to a folder counts as one.
bool folderExists(const QString &folder) {
    struct stat info {};
    return !folder.isEmpty() && ::stat(fileNameBytes(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the link itself, so a link whose target is gone still exists.
bool pathExists(const QString &path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(fileNameBytes(path).constData(), &info) == 0;
}

std::optional<QByteArray> readSmallFile(const QString &file, qsizetype limit) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the check
    // below then turns it away.
    const int fd = ::open(fileNameBytes(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(std::min<qsizetype>(limit, qsizetype(info.st_size)), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        // The file became shorter since its size was taken; what was read so far is the result.
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        filled += n;
    }
    ::close(fd);
    // Cuts off the uninitialized tail that a short read leaves.
    bytes.truncate(filled);
    return bytes;
}

}  // namespace pelto
