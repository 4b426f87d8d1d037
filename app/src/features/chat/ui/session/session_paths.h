#pragma once
// How the session panel writes paths and the computer's name: a folder as its base name beside its
// parent, the home folder as "~", and the host name without the ".local" that some networks add.
// Pure text; "/" and "\" both count as separators, so a path from either kind of system reads.

#include <QString>

namespace pelto {

// The last non-empty part between separators; the path itself when it has none ("/" stays "/").
QString pathBaseName(const QString &path);
// Everything before the last separator once trailing separators are gone; the root separator alone
// when that is the only one; the trimmed path itself when there is none.
QString pathParent(const QString &path);
// `path` with the home folder written as "~"; unchanged outside it or without a home folder.
QString tildePath(const QString &path, const QString &home);
// The same with the user's own home folder.
QString tildePath(const QString &path);
// The host name with one final ".local" removed, in any letter case; empty when nothing is left.
QString shownHostName(const QString &hostName);

}  // namespace pelto
