#pragma once
// Pure readers of the two outputs a status read is built from: `git status --porcelain=v2 --branch
// -z` and `git diff --numstat -z`. They work on git's bytes, so paths that are not UTF-8 keep
// their bytes (see shared/core/file_name_text.h), never throw, and skip what does not fit.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "features/git/git_status.h"

namespace pelto {

struct GitStatusListing {
    std::optional<QString> branch;
    std::optional<QString> upstream;
    qint64 ahead = 0;
    qint64 behind = 0;
    bool hasHead = true;
    std::vector<GitFileChange> files;  // in the order git printed them, without line counts
    QStringList untracked;             // the untracked paths, in that order
};

GitStatusListing parseGitStatusListing(const QByteArray &output);

// Added and removed lines by path; none where git printed "-" (a binary file).
struct GitLineCount {
    std::optional<qint64> additions;
    std::optional<qint64> deletions;
    bool operator==(const GitLineCount &) const = default;
};
using GitLineCounts = QHash<QString, GitLineCount>;

// A rename or copy is counted under its new path; a later entry for a path replaces an earlier one.
GitLineCounts parseGitNumstat(const QByteArray &output);

// A decimal count that git printed: none unless it is all digits and fits.
std::optional<qint64> parseGitCount(QByteArrayView text);

}  // namespace pelto
