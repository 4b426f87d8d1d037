/*
 * Gives the search subcommands git's file listing, whole or streamed, plus a checked folder
 * argument and output that is gathered first and written in one call.
 */
#include "search_support.h"

#include <QDir>
#include <QFileInfo>

#include "features/git/git_client.h"
#include "shared/core/file_name_text.h"
#include "subcommand.h"

namespace pelto::tools_program {

QCoro::Task<std::optional<QStringList>> gitFilesOf(QString folder) {
    // Built on the first call and kept until exit, so it outlives a listing that is still
    // suspended.
    static const GitClient git;
    QCoro::Task<std::optional<QStringList>> listing = git.listFiles(folder);
    co_return co_await listing;
}

QCoro::Task<bool> gitStreamOf(QString folder, std::function<void(QByteArrayView piece, bool tracked)> sink) {
    static const GitClient git;
    QCoro::Task<bool> listing = git.streamFiles(std::move(folder), std::move(sink));
    co_return co_await listing;
}

QString folderArgument(const QString &argument) {
    // "src/../docs/" given in /work becomes "/work/docs".
    const QString folder = QDir::cleanPath(QDir(argument).absolutePath());
    if (!QFileInfo(folder).isDir())
        throw UsageError(argument + QStringLiteral(" isn't a folder."));
    return folder;
}

void writeLines(const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += fileNameBytes(line) + '\n';
    writeOutput(bytes);
}

}  // namespace pelto::tools_program
