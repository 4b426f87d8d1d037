#pragma once
// Path arithmetic shared by the features that map folders onto each other (a chat's folder in its
// worktree, a restore point's files in a repository): normalising, resolving links and asking
// whether a path lies inside a folder. Paths are compared as Linux file names are: by their exact
// characters, letter case included.

#include <QString>

namespace pelto {

// Empty and "." segments dropped, each ".." removing the segment before it (the first segment is
// never removed; an absolute path stays absolute), joined with `separator`, without a trailing
// separator. Pure text; never fails.
QString normalizePath(const QString &path, QChar separator = u'/');

// `path` with its symbolic links resolved: the longest existing leading part is resolved through
// the file system and the remaining segments are appended unchanged. Never fails.
QString canonicalPath(const QString &path);

// True when `path` equals `folder` (a trailing "/" of the folder ignored) or lies below it.
bool isInsideFolder(const QString &path, const QString &folder);

// The user's home folder from HOME, else USERPROFILE; empty when neither is set.
QString homeDirectory();

}  // namespace pelto
