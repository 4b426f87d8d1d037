#pragma once
// Where a search tool works and what it may see: the folder a call names (or the working folder),
// the bound on how many results one call returns, the project's files as a sorted list, and the
// test of the files the user keeps from the agent. That test comes from the permission rules; the
// tools take it as a plain predicate so they do not depend on how the rules are stored.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/tools/project_listing.h"
#include "shared/core/json.h"

namespace pelto::tools {

// True for an absolute path the user keeps from the agent (a read rule among the deny and ask
// rules matches it, as written or as the real path of a linked file).
using ExclusionTest = std::function<bool(const QString &absolutePath)>;

// One file of a search: its path relative to the search folder and its absolute path.
struct FilePair {
    QString relative;
    QString absolute;
};

inline constexpr int kDefaultResultLimit = 200;
inline constexpr int kMostResults = 1000;

// The input's text under `key` as written, when it is text whose trimmed form is not empty; else
// none.
std::optional<QString> inputText(const Json &input, const char *key);

// The input's number under `key` truncated toward zero, `fallback` when it is absent or not a
// number. Numbers far outside any sensible count are bounded before they become integers.
qint64 inputInteger(const Json &input, const char *key, qint64 fallback);

// The input's "limit", 200 when absent; not yet bounded (see clampLimit).
qint64 limitOf(const Json &input);

// The absolute folder (or file) a search works in: the trimmed `path` resolved against the working
// folder ("~" names the home folder) and normalised, or the working folder when `path` is absent,
// blank or "."; without a working folder the home folder, else the current folder. Never ends with
// "/" unless it is "/". Never fails.
QString resolveSearchFolder(const std::optional<QString> &path, const std::optional<QString> &workingFolder);

// The path a permission prompt asks about before the tool runs: for readFile the path it names
// (none without one), for the search tools and codeNav their search folder; in either case only when
// that path needs approval (a secret, or outside the working folder). None for other tools and for
// input that is not an object.
std::optional<QString> pathToAskFor(const QString &toolName, const Json &input,
                                    const std::optional<QString> &workingFolder);

// The test of the files the user keeps from the agent: the read rules among the deny and ask path
// rules of the user's and the project's settings, the project's AI ignore files included. None
// without a working folder or without such a rule. Never fails: a failure to load is logged and
// excludes nothing.
QCoro::Task<std::optional<ExclusionTest>> searchExclusions(std::optional<QString> workingFolder);

// `limit` bounded to 1..1000.
int clampLimit(qint64 limit);

// Git's list of the files of a given folder (see GitFileList).
using GitFileLister = std::function<QCoro::Task<std::optional<QStringList>>(QString folder)>;

// Git's list of a folder's files handed over while git prints it: pieces of NUL-terminated relative
// paths (a path may be split between two pieces of one list), of the tracked files in git's order
// or of the untracked files git does not ignore. Completes with false when the folder has no git
// list; a late failure may follow pieces already handed over.
using GitListSink = std::function<void(QByteArrayView piece, bool tracked)>;
using GitFileStream = std::function<QCoro::Task<bool>(QString folder, GitListSink sink)>;

// The folder's project files relative to it, in plain text order (UTF-16 code units).
QCoro::Task<ProjectFiles> sortedProjectFiles(QString folder, GitFileLister gitFiles,
                                             ExistenceCheck check = ExistenceCheck::onDisk);

// The sentence a search tool adds to its result when the walk of a folder outside a repository
// stopped at its cap, so that the model does not take a partial answer for the whole folder;
// `what` says what happened to the files found ("searched", "matched").
QString walkCutNote(const QString &what);

// Sorts in plain text order. Git lists its tracked files already in order (byte order, which
// differs from it only in rare characters) and the untracked ones after them, so only the part
// after the ordered start is sorted and then merged in.
void sortMostlyOrdered(QStringList &files);

}  // namespace pelto::tools
