#pragma once
// The editor gutter's view of a file: which lines of the current text differ from the text last
// committed, as per-line marks and as changed regions that can be shown or put back. A shortest
// line diff (Myers) between the two texts after their common first and last lines; a middle that
// needs more than kGitLineChangesEditCap edits becomes one region. Pure functions, safe on any
// thread.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

inline constexpr int kGitLineChangesEditCap = 2000;

enum class GitLineChange { added, modified };

// One changed region. Line indexes are 0-based, ranges half-open.
struct GitLineHunk {
    qsizetype oldStart = 0;  // in the committed text
    qsizetype oldEnd = 0;
    qsizetype start = 0;  // in the current text
    qsizetype end = 0;
    QStringList oldLines;  // the committed lines oldStart up to oldEnd

    bool operator==(const GitLineHunk &) const = default;
};

size_t qHash(const GitLineHunk &hunk, size_t seed = 0);

struct GitLineChanges {
    QMap<qsizetype, GitLineChange> changedLines;  // by line of the current text
    QSet<qsizetype> deletions;                    // lines before which committed lines were removed
    QList<GitLineHunk> hunks;                     // in text order

    bool isEmpty() const { return changedLines.isEmpty() && deletions.isEmpty(); }
    // The region at a line of the current text: one holding the line, else a removal right before
    // or after it; none when there is neither.
    std::optional<qsizetype> hunkAt(qsizetype line) const;
};

// Lines are split at "\n" only; a carriage return stays part of its line.
GitLineChanges gitLineChanges(const QString &committed, const QString &current);

// The current text with the region put back to its committed lines.
QString revertGitLineHunk(const QString &current, const GitLineHunk &hunk);

}  // namespace pelto
