#pragma once
// The file names a glob in a command word stands for, as far as the command rules need them: a
// command that names files through "*.md" is judged by every file the shell would hand it. Only
// one folder level per component is listed (the shell's "**" without globstar is a plain "*"), and
// each component gathers at most 2000 paths, so a pattern over a huge tree stays cheap.

#include <QString>
#include <QStringList>

namespace pelto::permissions {

// The most paths one glob component gathers.
inline constexpr qsizetype mostGlobPaths = 2000;

// Whether a shell glob component matches a whole name: "*" any run, "?" any one character, "[...]"
// a class ("!" first negates it). A component that is no valid pattern matches every name.
bool globComponentMatches(const QString &component, const QString &name);

// `path` alone when it holds no "*", "?" or "["; otherwise `path` followed by the paths its glob
// components match (hidden names only for components that start with "."), or `path` alone when a
// component matched nothing. Folders that cannot be listed contribute nothing.
QStringList expandCommandGlob(const QString &path);

}  // namespace pelto::permissions
