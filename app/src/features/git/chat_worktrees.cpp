/*
 * Gives a chat a git worktree of its own. createChatWorktree asks git for the main worktree and
 * for the top level around the chat's folder, derives a branch name and from it the path, adds the
 * worktree, copies the include files and finally works out the matching subfolder. A refused add
 * ends in a WorktreeError, whereas a file that can't be copied is left out and the worktree still
 * counts as made. The copy runs under a time limit and looks at its stop token between files.
 */
#include "features/git/chat_worktrees.h"

#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "features/git/git_client.h"
#include "shared/core/app_log.h"
#include "shared/core/file_inside_folder.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

constexpr qsizetype kSlugLimit = 32;
// Two minutes for all include files of one worktree together, not for each file.
constexpr std::chrono::milliseconds kCopyLimit{120000};

QString repositoryFolderName(const QString &root) {
    // Splits at both kinds of slash and skips empty segments, so "/code/app/" gives "app". The
    // root folder "/" has no segment left and falls back to "repository".
    const QStringList segments = root.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QStringLiteral("repository") : segments.last();
}

// Brings a path to forward slashes and drops one trailing slash, so that positionWithin can
// compare by prefix. A lone "/" stays as it is.
QString comparable(QString path) {
    path.replace(u'\\', u'/');
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool copyBytes(int in, int out) {
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // One write may take fewer bytes than asked, so the loop goes on from where it stopped
        // until the whole chunk is out. A call interrupted by a signal is repeated, not counted as
        // a failure.
        for (ssize_t written = 0; written < n;) {
            const ssize_t m = ::write(out, chunk + written, size_t(n - written));
            if (m < 0 && errno == EINTR)
                continue;
            if (m <= 0)
                return false;
            written += m;
        }
    }
}

// Copies one file the include list names from the main checkout into the new worktree. The file
// must really lie in the checkout: an ignored link there to a key in the home folder would
// otherwise put a copy of the key where the agent works. On the worktree's side folders are made
// without following links out of it, and an existing name is never written over.
bool copyFile(const QString &topLevel, const QString &worktree, const QString &path) {
    const QString source = topLevel + u'/' + path;
    const QString target = worktree + u'/' + path;
    try {
        const FileDescriptor in = openFileInside(source, topLevel);
        struct stat info {};
        // Asks the open descriptor, not the path, so the permission bits given to the copy belong
        // to the very file that is read.
        if (::fstat(in.get(), &info) != 0)
            return false;
        const FileDescriptor folder = openFolderInside(target.section(u'/', 0, -2), worktree, true);
        const QByteArray name = fileNameBytes(target.section(u'/', -1));
        // O_EXCL: a file that appeared meanwhile is never overwritten.
        FileDescriptor out(::openat(folder.get(), name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777));
        if (!out.isOpen())
            return false;
        const bool copied = copyBytes(in.get(), out.get());
        // The close comes first in the condition so that it happens even after a failed copy, and
        // because it can itself report a write error. Unless both succeed, the partial file is
        // removed below. A target that could not be created has already returned above, so a file
        // that was there before is not deleted.
        if (::close(out.release()) == 0 && copied)
            return true;
        ::unlinkat(folder.get(), name.constData(), 0);
    } catch (const RefusedFileError &refused) {
        appLog(QStringLiteral("Didn't copy ") + source + QStringLiteral(" into the worktree: ") + refused.reason() +
               u'.');
    } catch (const FileSystemError &) {
        // What could not be read or made is simply missing in the worktree.
    }
    return false;
}

int copyIncludeFiles(const QString &topLevel, const QString &worktree, const QStringList &paths,
                     const StopToken &stop) {
    int copied = 0;
    for (const QString &path : paths) {
        if (stop.stopRequested())
            break;
        struct stat info {};
        // lstat doesn't follow links, so even a dangling link counts as an existing name and is
        // left alone. Files the new branch tracks are already checked out by now and keep the
        // branch's content.
        if (::lstat(fileNameBytes(worktree + u'/' + path).constData(), &info) == 0)
            continue;
        if (copyFile(topLevel, worktree, path))
            ++copied;
    }
    return copied;
}

QString base36(quint64 value) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString text;
    // The digits come out lowest first, hence the prepend. The loop runs at least once, so 0 gives
    // "0" and not an empty text.
    do {
        text.prepend(QChar(digits[value % 36]));
        value /= 36;
    } while (value > 0);
    return text;
}

}  // namespace

WorktreeError::WorktreeError(QString folder, std::optional<GitError> cause)
    : AppError(cause ? cause->message() : folder + QStringLiteral(" isn't in a git repository.")),
      folder_(std::move(folder)), cause_(std::move(cause)) {}

std::optional<QString> worktreesDirectory() {
    const QString home = homeDirectory();
    if (home.isEmpty())
        return std::nullopt;
    return home + QStringLiteral("/.pelto/worktrees");
}

QString worktreeBranchName(const QString &title, const QDateTime &time) {
    static const QRegularExpression word(QStringLiteral("[a-z0-9]+"));
    QStringList words;
    // Only a to z and 0 to 9 make words; any other character, accented letters included, separates
    // them. Matching stops after the fourth word.
    for (auto it = word.globalMatch(title.toLower()); it.hasNext() && words.size() < 4;)
        words.append(it.next().captured());
    QString slug = words.isEmpty() ? QStringLiteral("chat") : words.join(u'-');
    if (slug.size() > kSlugLimit) {
        slug.truncate(kSlugLimit);
        // The cut can fall right behind a dash, which would then double up with the one before the
        // stamp.
        while (slug.endsWith(u'-'))
            slug.chop(1);
    }
    // The last five base-36 digits of the milliseconds, which repeat after 36^5 ms, about 16.8
    // hours. A time before 1970 is raised to 0, since the cast would turn a negative number into a
    // huge one.
    const QString stamp = base36(quint64(std::max<qint64>(0, time.toMSecsSinceEpoch()))).right(5);
    return QStringLiteral("pelto/") + slug + u'-' + stamp;
}

QString positionWithin(const QString &folder, const QString &topLevel) {
    const QString top = comparable(topLevel);
    QStringList forms{folder};
    const QString resolved = canonicalPath(folder);
    if (resolved != folder)
        forms.append(resolved);
    for (const QString &form : forms) {
        const QString candidate = comparable(form);
        // The character after the prefix must be a slash, otherwise "/top-sibling/a" would count
        // as lying in "/top". Since the candidate must also be longer, the top level itself gives
        // an empty result.
        if (candidate.size() > top.size() && candidate.startsWith(top) && candidate.at(top.size()) == u'/')
            return candidate.mid(top.size());
    }
    return {};
}

std::optional<QString> movedFolder(const QString &folder, const QString &from, const QString &to) {
    if (folder == from)
        return to;
    if (folder.size() > from.size() && folder.startsWith(from) &&
        (folder.at(from.size()) == u'/' || folder.at(from.size()) == u'\\'))
        return to + folder.mid(from.size());
    return std::nullopt;
}

QCoro::Task<CreatedChatWorktree> createChatWorktree(const GitClient &git, QString folder, QString title,
                                                    std::optional<QString> base) {
    QCoro::Task<std::optional<QString>> mainTask = git.mainWorktree(folder);
    const std::optional<QString> mainRoot = co_await mainTask;
    const std::optional<QString> worktrees = worktreesDirectory();
    if (!mainRoot || !worktrees)
        throw WorktreeError(folder, std::nullopt);
    QCoro::Task<std::optional<QString>> topTask = git.topLevel(folder);
    const std::optional<QString> topLevel = co_await topTask;

    const QString branch = worktreeBranchName(title, QDateTime::currentDateTime());
    // mid(6) drops "pelto/", so branch "pelto/tidy-up-w3v28" of repository "app" lands in
    // "app/tidy-up-w3v28".
    const QString path = *worktrees + u'/' + repositoryFolderName(*mainRoot) + u'/' + branch.mid(6);
    std::optional<QString> recordedBase = base;
    if (!recordedBase) {
        QCoro::Task<std::optional<QString>> branchTask = git.currentBranch(folder);
        recordedBase = co_await branchTask;
    }
    QCoro::Task<void> adding = git.addWorktree(folder, path, branch, base);
    try {
        co_await adding;
    } catch (const GitError &error) {
        throw WorktreeError(folder, error);
    }

    if (topLevel) {
        QCoro::Task<QStringList> includesTask = git.worktreeIncludes(*topLevel);
        const QStringList includes = co_await includesTask;
        if (!includes.isEmpty()) {
            // The job holds its own copies of the paths and the list, so it doesn't depend on this
            // coroutine's locals.
            std::function<int(const StopToken &)> copy = [top = *topLevel, path, includes](const StopToken &stop) {
                return copyIncludeFiles(top, path, includes, stop);
            };
            QCoro::Task<int> copying = runStoppable(std::move(copy), std::nullopt, kCopyLimit);
            try {
                co_await copying;
            } catch (const std::exception &error) {
                // Copying never fails the worktree; what did not arrive is simply missing.
                appLog(QStringLiteral("Copying the include files into %1 stopped: %2")
                           .arg(path, QString::fromUtf8(error.what())));
            }
        }
    }

    CreatedChatWorktree created;
    // A chat started in "/code/app/src" works in "/src" below the new path. Without a top level,
    // or when the folder isn't inside it, the chat works in the worktree's root.
    created.workingDirectory = path + (topLevel ? positionWithin(folder, *topLevel) : QString());
    created.worktree = ChatWorktree{*mainRoot, path, branch, recordedBase};
    co_return created;
}

}  // namespace pelto
