// What the search subcommands (grep, glob, files, fuzzy) share: git's file list of a folder through
// the app's git client, the folder argument and line output.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "finish_task.h"

namespace pelto::tools_program {

// Git's list of the folder's files (tracked, and untracked ones not ignored); none outside a
// repository.
QCoro::Task<std::optional<QStringList>> gitFilesOf(QString folder);

// The same list handed over as git prints it (see GitClient::streamFiles).
QCoro::Task<bool> gitStreamOf(QString folder, std::function<void(QByteArrayView piece, bool tracked)> sink);

// The folder argument made absolute without a trailing "/"; throws UsageError when it is not a folder.
QString folderArgument(const QString &argument);

// Writes each line followed by "\n" to standard output.
void writeLines(const QStringList &lines);

}  // namespace pelto::tools_program
