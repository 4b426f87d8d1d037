#pragma once
// Where a search tool works and what it may see: the folder a call names (or the working folder),
// the bound on how many results one call returns, the project's files as a sorted list, and the
// test of the files the user keeps from the agent. That test comes from the permission rules; the
// tools take it as a plain predicate so they do not depend on how the rules are stored.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/tools/project_listing.h"

namespace pelto::tools {

// True for an absolute path the user keeps from the agent (a read rule among the deny and ask
// rules matches it).
using ExclusionTest = std::function<bool(const QString &absolutePath)>;

// One file of a search: its path relative to the search folder and its absolute path.
struct FilePair {
    QString relative;
    QString absolute;
};

inline constexpr int kDefaultResultLimit = 200;
inline constexpr int kMostResults = 1000;

// The absolute folder (or file) a search works in: the trimmed `path` resolved against the working
// folder ("~" names the home folder) and normalised, or the working folder when `path` is absent,
// blank or "."; without a working folder the home folder, else the current folder. Never ends with
// "/" unless it is "/". Never fails.
QString resolveSearchFolder(const std::optional<QString> &path, const std::optional<QString> &workingFolder);

// `limit` bounded to 1..1000.
int clampLimit(qint64 limit);

// Git's list of the files of a given folder (see GitFileList).
using GitFileLister = std::function<QCoro::Task<std::optional<QStringList>>(QString folder)>;

// The folder's project files relative to it, in plain text order (UTF-16 code units).
QCoro::Task<QStringList> sortedProjectFiles(QString folder, GitFileLister gitFiles);

}  // namespace pelto::tools
