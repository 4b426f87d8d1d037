#pragma once
// File paths in plain text (replies, tool output, terminal screens) as links: the path-like word
// around a position, and the existing file of the working folder it names. A path counts only when
// its real location, links followed, lies inside the working folder's, compared exactly: a link that
// leads out of the folder, or a path that differs from a file only in letter case, is no link.

#include <QString>
#include <optional>

namespace pelto {

struct FileLinkToken {
    qsizetype start = 0;
    qsizetype end = 0;  // after the word, trailing sentence punctuation left out
    QString text;
};

// The path-like word at `offset`, or just before it; none on a separator or punctuation.
std::optional<FileLinkToken> fileLinkTokenAt(const QString &text, qsizetype offset);

// The path part of a word: no "file://" scheme, no ":12:5" or "#L10-L20" position, no trailing
// ".", ":" or "!".
QString fileLinkPathOf(const QString &token);

// "\" read as "/", empty and "." segments dropped, ".." applied (never above the first segment).
QString normalizeFilePath(const QString &path);

// The absolute path of the existing regular file that `token` names inside `folder`: an absolute
// path, "~/" below `home`, or a path relative to `base` and then to `folder` (a diff's "a/" and "b/"
// tried without the prefix too). Touches the file system: call it off the UI thread.
std::optional<QString> resolveFileLink(const QString &token, const std::optional<QString> &base, const QString &folder,
                                       const std::optional<QString> &home);

}  // namespace pelto
