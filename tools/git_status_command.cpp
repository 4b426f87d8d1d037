// pelto-tools git-status DIR: the status the git client computes, one changed file a line, so it
// can be compared with what git itself prints.
#include <QDir>
#include <QEventLoop>
#include <cstdio>
#include <exception>

#include "features/git/git_client.h"
#include "shared/core/file_name_text.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

QByteArray count(const std::optional<qint64> &value) { return value ? QByteArray::number(*value) : QByteArray("-"); }

// "XY<TAB>added<TAB>removed<TAB>path": the code as `git status --porcelain` writes it (a space for
// an unchanged side), "-" for a count git does not give, the path's own bytes.
QByteArray statusLine(const GitFileChange &file) {
    QByteArray code = file.code.toLatin1();
    code.replace('.', ' ');
    return code + '\t' + count(file.additions) + '\t' + count(file.deletions) + '\t' + fileNameBytes(file.path) + '\n';
}

QCoro::Task<void> readStatus(QString folder, std::optional<GitStatus> &status, std::exception_ptr &error,
                             QEventLoop &loop) {
    const GitClient git;
    try {
        QCoro::Task<std::optional<GitStatus>> reading = git.status(folder);
        status = co_await reading;
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}

int run(const QStringList &arguments);

const Subcommand gitStatus{"git-status", "DIR", "print the git status this app computes for the repository of DIR",
                           &run};

int run(const QStringList &arguments) {
    if (arguments.size() != 1)
        return usageError(gitStatus);
    const QString folder = QDir(arguments.first()).absolutePath();
    QEventLoop loop;
    std::optional<GitStatus> status;
    std::exception_ptr error;
    QCoro::Task<void> reading = readStatus(folder, status, error, loop);
    if (!reading.isReady())
        loop.exec();
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "pelto-tools git-status: %s\n", failure.what());
        return 1;
    }
    if (!status) {
        std::fprintf(stderr, "pelto-tools git-status: %s is not inside a git repository.\n", qPrintable(folder));
        return 1;
    }
    for (const GitFileChange &file : status->files) {
        const QByteArray line = statusLine(file);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}

const RegisterSubcommand registration(gitStatus);

}  // namespace

}  // namespace pelto::tools_program
