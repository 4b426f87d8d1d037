#pragma once
// A file's unified diff as the diff view shows it: the body lines from the first hunk on, the first
// of them numbered with their old and new line numbers, and the pairs of the side-by-side layout.
// Parsing is kept apart from drawing so that the numbering can be checked against real files
// without a screen, and so that a long diff is parsed once, not on every paint.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace pelto {

// Rows beyond this are only counted, never numbered or laid out.
inline constexpr qsizetype diffRowLimit = 2000;

struct DiffRow {
    qsizetype index = 0;  // position among the body lines, the first hunk header being 0
    std::optional<qint64> oldNumber;
    std::optional<qint64> newNumber;
    QString text;  // the line as in the diff, its first character included

    bool operator==(const DiffRow &) const = default;
};

struct ParsedDiff {
    bool binary = false;  // no hunk, and git said the files are binary
    int widest = 0;       // display columns of the widest numbered line
    bool hasBody = false;
    qsizetype lineCount = 0;  // body lines, numbered or not
    std::vector<DiffRow> rows;

    // Body lines not numbered because of the row limit.
    qsizetype hiddenLines() const { return lineCount - qsizetype(rows.size()); }
};

ParsedDiff parseDiff(const QString &diff, qsizetype rowLimit = diffRowLimit);

// Columns a line takes in a monospaced font: a tab 8, a wide (CJK, emoji) code point 2, others 1.
int displayColumns(QStringView text);

// Digits of the widest line number in the gutter, at least 1. Both numbers of a context line count,
// so an old 99 beside a new 100 is not clipped.
int gutterDigits(const std::vector<DiffRow> &rows);

// One line of the side-by-side layout: indexes into the rows, -1 where a side has no line.
struct DiffPair {
    int left = -1;
    int right = -1;

    bool operator==(const DiffPair &) const = default;
};

// Removed lines beside the added lines that follow them; every other row on both sides.
std::vector<DiffPair> splitDiffRows(const std::vector<DiffRow> &rows);

}  // namespace pelto
