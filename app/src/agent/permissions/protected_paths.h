#pragma once
// The paths of a project that the agent and its sandboxed commands may not change: git's hooks
// and configuration, other agents' settings and the files that editors and shells run on their
// own. A command that could write them would get code run later outside any sandbox. A project
// that points git at a hooks folder of its own (core.hooksPath) has that folder protected too.

#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

// The twelve paths every project protects, relative to its folder, in order.
const QStringList &standardProtectedPaths();

// The standard paths, plus the project's own hooks folder when git's configuration names one
// inside the project (and not the project folder itself). `home` is where the user's git
// configuration is looked for; none: the home folder from the environment.
QStringList protectedPathsIn(const QString &folder, const std::optional<QString> &home = std::nullopt);

// The hooks folder that git's configuration sets for the folder: the repository's own
// configuration first, then the user's ~/.gitconfig and XDG git config; "~/" expanded against
// `home`. Files that are missing, unreadable or not UTF-8 are skipped.
std::optional<QString> gitHooksPath(const QString &folder, const std::optional<QString> &home);

// The last non-empty hooksPath value of the "core" sections of a git configuration text.
std::optional<QString> hooksPathInConfig(const QString &text);

// The configuration file of the repository whose ".git" is at `dotGit`: a folder's "config", or
// for the ".git" file of a linked worktree or submodule, the config of the folder it points to
// (its common folder when it has one). None when it cannot be read.
std::optional<QString> repositoryConfig(const QString &dotGit);

}  // namespace pelto
