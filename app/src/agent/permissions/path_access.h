#pragma once
// Whether the agent may touch a path without asking, and which folders can be a project at all.
// Paths are compared by their exact characters after normalising and resolving links, so a link
// inside the project that leads out of it counts as outside, and /Home/u is not /home/u.

#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

// True when the path looks secret (as written or once its links are resolved), or lies outside
// the folder once both are made canonical. Without a folder only secrets need approval.
bool needsAccessApproval(const QString &path, const std::optional<QString> &folder);

// Whether the path looks secret as written or once its links are resolved, so a harmless-looking
// link cannot hand over a key unasked.
bool isSecretPath(const QString &path);

// `realPath` written under `folder` as the user names it, when it lies inside the folder's real
// path `realFolder` (a project reached through a linked parent folder); otherwise unchanged.
QString asWrittenUnder(const QString &realPath, const QString &folder, const QString &realFolder);

// The forms of a path that a rule about it must be matched against, so that a link cannot step
// around the rule: as written (normalised), its real path, and that real path written under
// `folder` (see asWrittenUnder). Without duplicates.
QStringList ruleForms(const QString &path, const std::optional<QString> &folder);

// Whether `folder` is the home folder or one of its ancestors (/home, /). `home`: none takes it
// from the environment. False without a home folder or without a folder.
bool holdsHomeDirectory(const QString &folder, const std::optional<QString> &home = std::nullopt);

// The folder the agent may work in: the chosen folder, unless it holds the home folder, in which
// case the file and command tools get no folder and are refused.
std::optional<QString> projectFolderOf(const std::optional<QString> &folder,
                                       const std::optional<QString> &home = std::nullopt);

}  // namespace pelto
