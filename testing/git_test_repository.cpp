/*
 * Creates throwaway repositories by running the `git` program, and reads and changes files in
 * their work trees. The constructor makes the folder, runs init in it and gives the repository an
 * identity, which the later commits need. Git commands pass through runGit, which blocks until the
 * process ends and reports a failure to the running test. File access goes straight to the C
 * library with byte paths instead.
 */
#include "testing/git_test_repository.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace testing_support {

QByteArray runGit(const QString &folder, const QStringList &arguments, const QByteArray &input, bool allowFailure) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    // Input is written and the channel closed before waiting, so a command that reads standard
    // input sees its end instead of blocking until the timeout.
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (!allowFailure && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)) {
        ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << " in " << folder.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    }
    // Output is returned after a failure too, because ADD_FAILURE records the failure without
    // leaving the function.
    return process.readAllStandardOutput();
}

GitTestRepository::GitTestRepository(QString folder, QString branch, bool bare) : path_(std::move(folder)) {
    QDir().mkpath(path_);
    QStringList init{QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"), branch};
    if (bare)
        init.append(QStringLiteral("--bare"));
    runGit(path_, init);
    if (bare)
        return;
    // Written straight into the configuration: starting git is slow on some machines, and tests
    // make many repositories.
    QFile config(path_ + QStringLiteral("/.git/config"));
    // Append keeps the settings that init has just written. Opening fails when .git is a file, as
    // no path can lie below it, and the identity is then set through git itself.
    if (config.open(QIODevice::Append)) {
        config.write("[user]\n\tname = Test Person\n\temail = test@example.com\n[commit]\n\tgpgsign = false\n");
        return;
    }
    // A submodule or linked worktree, whose .git is a file naming the real git folder.
    git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Test Person")});
    git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("test@example.com")});
}

QByteArray GitTestRepository::git(const QStringList &arguments, const QByteArray &input) const {
    return runGit(path_, arguments, input);
}

void GitTestRepository::write(const QByteArray &relative, const QByteArray &content) const {
    const QByteArray file = QFile::encodeName(path_) + '/' + relative;
    const qsizetype slash = relative.lastIndexOf('/');
    // For "a/b.txt" the slash is at 1 and folder "a" is made; for "b.txt" lastIndexOf gives -1 and
    // no folder is needed.
    if (slash > 0)
        QDir().mkpath(path_ + u'/' + QString::fromUtf8(relative.left(slash)));
    FILE *out = std::fopen(file.constData(), "wb");
    // ASSERT_NE returns from this function only, so the calling test goes on after the failure.
    ASSERT_NE(out, nullptr) << file.toStdString();
    std::fwrite(content.constData(), 1, size_t(content.size()), out);
    std::fclose(out);
}

QByteArray GitTestRepository::read(const QByteArray &relative) const {
    const QByteArray file = QFile::encodeName(path_) + '/' + relative;
    QByteArray content;
    // A file that cannot be opened reads as empty, so use exists() to tell a missing file from an
    // empty one.
    if (FILE *in = std::fopen(file.constData(), "rb")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            content.append(chunk, qsizetype(n));
        std::fclose(in);
    }
    return content;
}

bool GitTestRepository::exists(const QByteArray &relative) const {
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is missing still counts as
    // existing.
    return ::lstat((QFile::encodeName(path_) + '/' + relative).constData(), &info) == 0;
}

QString GitTestRepository::commitAll(const QString &message) const {
    git({QStringLiteral("add"), QStringLiteral("--all")});
    // With --allow-empty a commit is made even when nothing changed, so head() returns a new
    // commit here.
    git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
         message});
    return head();
}

QString GitTestRepository::head() const {
    return QString::fromUtf8(git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();
}

}  // namespace testing_support
