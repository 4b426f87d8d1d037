#pragma once
// A project's files and one folder's entries, for the agent's search tools, the files panel, the
// composer's file mentions and go-to-file. In a repository the project's files are git's list
// (tracked files and untracked ones git does not ignore) kept to those that still exist; elsewhere
// a walk that never enters hidden, build or dependency folders and stops at a fixed number of
// files. The walk never follows symbolic links, so a link can neither lead it out of the project
// nor round a loop. The listings leave the UI thread for the disk; they hold no state between
// calls. Lives beside the agent tools because they need it and may not reach into the features.

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace pelto::tools {

// One entry of a folder listing.
struct FileEntry {
    QString name;              // the text after the last "/" of the path
    QString path;              // the listed folder joined with the name by one "/"
    bool isDirectory = false;  // a folder, or a link to one
    bool ignored = false;      // git ignores it
    bool operator==(const FileEntry &) const = default;
};

// Git's list of a folder's files relative to it, or none when the folder has no git list.
using GitFileList = std::function<QCoro::Task<std::optional<QStringList>>()>;
// The subset of the given names (folders with a trailing "/") that git ignores; empty on failure.
using IgnoredNames = std::function<QCoro::Task<QSet<QString>>(QStringList names)>;

// A project's files as relative "/"-separated paths, and whether the walk stopped at its cap with
// files of the folder left out (never with git's list, which is whole).
struct ProjectFiles {
    QStringList files;
    bool cut = false;
    bool operator==(const ProjectFiles &) const = default;
};

// The walk's cap, and the length of git's list from which its existence check leaves the caller's
// thread.
inline constexpr qsizetype kProjectWalkLimit = 20000;
inline constexpr qsizetype kExistenceCheckInWorker = 2000;

// Whether git's list is kept to the files that still exist, and where that check runs. `onDisk`
// checks a short list on the calling thread, which is quicker than a hop to a worker and back;
// `inWorker` always leaves the calling thread, for a caller on the UI thread that runs it on every
// key. A caller that opens every file anyway learns it there for free and may leave the check to
// itself.
enum class ExistenceCheck { onDisk, inWorker, byCaller };

// The project's files, in git's order or the walk's; never fails for a missing or unreadable folder
// (that gives an empty or partial list).
QCoro::Task<ProjectFiles> listProjectFiles(QString folder, GitFileList gitList,
                                           ExistenceCheck check = ExistenceCheck::onDisk);

// The folder's entries, folders first, then by lower-cased name. Throws FileSystemError when the
// folder cannot be listed; `ignoredOf` is then not asked.
QCoro::Task<std::vector<FileEntry>> listDirectory(QString folder, IgnoredNames ignoredOf);

// The same walk as listProjectFiles without git, on the calling thread; `limit` caps it.
ProjectFiles walkProjectFiles(const QString &folder, qsizetype limit = kProjectWalkLimit);

// `folder` + "/" + `relative` (one "/" only, also when the folder ends with one). Pure text.
QString pathIn(const QString &folder, const QString &relative);

// `path` without the prefix pathIn(folder, "") when it starts with it, else `path` unchanged.
// Pure text, case-sensitive.
QString pathRelativeTo(const std::optional<QString> &folder, const QString &path);

}  // namespace pelto::tools
