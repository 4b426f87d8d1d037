#include "features/git/chat_worktrees.h"

#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "features/git/git_client.h"
#include "shared/core/app_log.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

constexpr qsizetype kSlugLimit = 32;
constexpr std::chrono::milliseconds kCopyLimit{120000};

QString repositoryFolderName(const QString &root) {
    const QStringList segments = root.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QStringLiteral("repository") : segments.last();
}

QString comparable(QString path) {
    path.replace(u'\\', u'/');
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool makeFolders(const QByteArray &folder) {
    struct stat info {};
    if (::stat(folder.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !makeFolders(folder.left(slash)))
        return false;
    return ::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST;
}

bool copyFile(const QByteArray &from, const QByteArray &to) {
    const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL: a file that appeared meanwhile is never overwritten.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t m = ::write(out, chunk + written, size_t(n - written));
            if (m < 0 && errno == EINTR)
                continue;
            if (m <= 0) {
                ok = false;
                break;
            }
            written += m;
        }
        if (!ok)
            break;
    }
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

int copyIncludeFiles(const QString &topLevel, const QString &worktree, const QStringList &paths,
                     const StopToken &stop) {
    int copied = 0;
    for (const QString &path : paths) {
        if (stop.stopRequested())
            break;
        const QByteArray target = fileNameBytes(worktree + u'/' + path);
        struct stat info {};
        if (::lstat(target.constData(), &info) == 0)
            continue;
        const qsizetype slash = target.lastIndexOf('/');
        if (slash > 0 && !makeFolders(target.left(slash)))
            continue;
        if (copyFile(fileNameBytes(topLevel + u'/' + path), target))
            ++copied;
    }
    return copied;
}

QString base36(quint64 value) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString text;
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
    for (auto it = word.globalMatch(title.toLower()); it.hasNext() && words.size() < 4;)
        words.append(it.next().captured());
    QString slug = words.isEmpty() ? QStringLiteral("chat") : words.join(u'-');
    if (slug.size() > kSlugLimit) {
        slug.truncate(kSlugLimit);
        while (slug.endsWith(u'-'))
            slug.chop(1);
    }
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
    created.workingDirectory = path + (topLevel ? positionWithin(folder, *topLevel) : QString());
    created.worktree = ChatWorktree{*mainRoot, path, branch, recordedBase};
    co_return created;
}

}  // namespace pelto
