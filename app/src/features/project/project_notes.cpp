/*
 * Appends a user's note as one Markdown list item to a project's instruction file.
 * addProjectNoteSync does the job on the calling thread: it asks projectNoteFile for the target,
 * flattens the note to one line, looks at the file's last byte and hands the bytes to writeAll
 * before an fsync. addProjectNote runs the same function as stoppable work and awaits its result.
 */
#include "features/project/project_notes.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"
#include "shared/core/text_trim.h"

namespace pelto {

namespace {

// Owns one descriptor, so every throw after a successful open still closes it. A negative value,
// as open gives on failure, is held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, and by then it could belong to another file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the loop goes on from where the last call stopped. A
// call interrupted by a signal is tried again rather than reported.
void writeAll(int fd, const QByteArray &bytes, const QString &path) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileSystemError::fromErrno(QStringLiteral("write"), path, errno);
        written += n;
    }
}

}  // namespace

QString projectNoteFile(const QString &folder) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    // The order is the priority. isFile is false for a directory, so a folder named AGENTS.md is
    // passed over for an existing CLAUDE.md.
    for (const char *name : {"AGENTS.md", "CLAUDE.md", "GEMINI.md"})
        if (QFileInfo(base + QLatin1String(name)).isFile())
            return base + QLatin1String(name);
    return base + QStringLiteral("AGENTS.md");
}

QString addProjectNoteSync(const QString &folder, const QString &note) {
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\\n\\s*"));
    const QString path = projectNoteFile(folder);
    // Trimming comes first, so line breaks at the ends vanish instead of becoming spaces.
    const QByteArray line =
        (QStringLiteral("- ") + trimBlanks(note).toString().replace(lineBreak, QStringLiteral(" ")) + u'\n').toUtf8();
    const QByteArray encoded = path.toLocal8Bit();
    // O_APPEND puts each write at the end the file has at that moment, whoever else has grown it;
    // reading is needed for the pread below. O_CREAT makes a missing file but not a missing
    // folder, which throws here.
    const Descriptor fd(::open(encoded.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        throw FileSystemError::fromErrno(QStringLiteral("open"), path, errno);
    // Only the last byte decides whether the note needs a line break before it; the text itself is
    // never read back or rewritten.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
    QByteArray bytes = line;
    // A new or empty file has no last byte to read and needs no break before the note.
    if (status.st_size > 0) {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, status.st_size - 1) != 1)
            throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
        if (last != '\n')
            bytes.prepend('\n');
    }
    // One write, so another appender's text never lands inside the note.
    writeAll(fd.get(), bytes, path);
    // Flushing before the return lets a disk error that shows up late still reach the caller.
    if (::fsync(fd.get()) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("flush"), path, errno);
    return path.section(u'/', -1);
}

QCoro::Task<QString> addProjectNote(QString folder, QString note) {
    // The texts are copied into the work, so it does not depend on the caller's strings. The stop
    // token is not looked at: an append that has begun runs to its end.
    std::function<QString(const StopToken &)> work = [folder, note](const StopToken &) {
        return addProjectNoteSync(folder, note);
    };
    auto awaited = runStoppable<QString>(std::move(work));
    co_return co_await awaited;
}

}  // namespace pelto
