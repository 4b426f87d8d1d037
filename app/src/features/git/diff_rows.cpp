/*
 * Turns the text of a unified diff into numbered rows and pairs those rows for a two-column
 * layout. parseDiff() walks the body lines with two running counters, which each readable hunk
 * header resets, and measures the widest line on the way. splitDiffRows() then works on the
 * finished rows alone, looking at their first characters, and refers to them by index, so its
 * pairs hold only for the same row list.
 */
#include "features/git/diff_rows.h"

#include <algorithm>

#include "features/git/git_patch.h"

namespace pelto {

namespace {

// A run of digits at `at` as a number; none when there is no digit or it would not fit.
std::optional<qint64> diffNumberAt(QStringView line, qsizetype &at) {
    const qsizetype start = at;
    qint64 value = 0;
    // isDigit() also accepts the digits of other scripts, for which subtracting u'0' would give a
    // wrong value; hence the ASCII bound.
    while (at < line.size() && line[at].isDigit() && line[at].unicode() < 0x80) {
        // Fifteen digits stay well within qint64, so the multiplication below cannot overflow; a
        // sixteenth refuses the number.
        if (at - start >= 15)
            return std::nullopt;
        value = value * 10 + (line[at].unicode() - u'0');
        ++at;
    }
    if (at == start)
        return std::nullopt;
    return value;
}

// A header may leave the count out, as in "@@ -5 +7 @@", so no comma is a success; a comma without
// a number is a failure.
bool skipHunkCount(QStringView line, qsizetype &at) {
    if (at < line.size() && line[at] == u',') {
        ++at;
        return diffNumberAt(line, at).has_value();
    }
    return true;
}

// Moves `at` only on a match. The std::min keeps sliced() in range when `at` has reached the end.
bool takeDiffText(QStringView line, qsizetype &at, QStringView text) {
    if (!line.sliced(std::min(at, line.size())).startsWith(text))
        return false;
    at += text.size();
    return true;
}

// The old and new start lines of a hunk header "@@ -a[,b] +c[,d] @@"; none for any other line.
std::optional<std::pair<qint64, qint64>> hunkStartLines(QStringView line) {
    qsizetype at = 0;
    if (!takeDiffText(line, at, u"@@ -"))
        return std::nullopt;
    const std::optional<qint64> oldStart = diffNumberAt(line, at);
    if (!oldStart || !skipHunkCount(line, at) || !takeDiffText(line, at, u" +"))
        return std::nullopt;
    const std::optional<qint64> newStart = diffNumberAt(line, at);
    if (!newStart || !skipHunkCount(line, at) || !takeDiffText(line, at, u" @@"))
        return std::nullopt;
    return std::pair{*oldStart, *newStart};
}

int decimalDigits(qint64 number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

bool isWideCodePoint(char32_t code) { return code > 0x10FF; }

}  // namespace

// A tab counts a full 8 wherever it stands, so "a\tb" is 10, while a tab drawn to the next stop
// may take less.
int displayColumns(QStringView text) {
    int columns = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        char32_t code = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text[i + 1]);
            ++i;
        }
        columns += code == u'\t' ? 8 : isWideCodePoint(code) ? 2 : 1;
    }
    return columns;
}

ParsedDiff parseDiff(const QString &diff, qsizetype rowLimit) {
    ParsedDiff parsed;
    const QStringList lines = diffBodyLines(diff);
    if (lines.isEmpty()) {
        // A body always holds at least its hunk header, so an empty one means there is no hunk.
        for (QStringView line : QStringView(diff).tokenize(u'\n'))
            if (line.startsWith(u"Binary files")) {
                parsed.binary = true;
                break;
            }
        return parsed;
    }
    parsed.hasBody = true;
    parsed.lineCount = lines.size();
    // A negative limit counts as 0: no rows, though hasBody and lineCount still describe the whole
    // body.
    const qsizetype shown = std::min(lines.size(), std::max<qsizetype>(0, rowLimit));
    parsed.rows.reserve(std::size_t(shown));
    qint64 oldLine = 0;
    qint64 newLine = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        const QString &line = lines[i];
        DiffRow row{i, std::nullopt, std::nullopt, line};
        if (line.startsWith(u"@@")) {
            if (const auto starts = hunkStartLines(line)) {
                oldLine = starts->first;
                newLine = starts->second;
                parsed.rows.push_back(std::move(row));
                // Measured from `line`, since `row` has been moved from by now.
                parsed.widest = std::max(parsed.widest, displayColumns(line));
                continue;
            }
        }
        // After "@@ -5 +7 @@" a context line takes 5 and 7, a following "-" takes 6 and a "+"
        // takes 8. An "@@" line that did not parse gets here too and is numbered as context.
        if (line.startsWith(u'+')) {
            row.newNumber = newLine++;
        } else if (line.startsWith(u'-')) {
            row.oldNumber = oldLine++;
        } else if (!line.startsWith(u'\\')) {
            row.oldNumber = oldLine++;
            row.newNumber = newLine++;
        }
        parsed.widest = std::max(parsed.widest, displayColumns(line));
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

int gutterDigits(const std::vector<DiffRow> &rows) {
    int digits = 1;
    for (const DiffRow &row : rows) {
        if (row.oldNumber)
            digits = std::max(digits, decimalDigits(*row.oldNumber));
        if (row.newNumber)
            digits = std::max(digits, decimalDigits(*row.newNumber));
    }
    return digits;
}

std::vector<DiffPair> splitDiffRows(const std::vector<DiffRow> &rows) {
    std::vector<DiffPair> pairs;
    pairs.reserve(rows.size());
    std::vector<int> removed;
    std::vector<int> added;
    // Pairs the collected block by position and fills the shorter side with -1: removed rows 1 and
    // 2 with added row 3 give {1, 3} and {2, -1}.
    const auto flush = [&] {
        const std::size_t longer = std::max(removed.size(), added.size());
        for (std::size_t i = 0; i < longer; ++i)
            pairs.push_back({i < removed.size() ? removed[i] : -1, i < added.size() ? added[i] : -1});
        removed.clear();
        added.clear();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString &text = rows[i].text;
        if (text.startsWith(u'-')) {
            // A removal after additions starts a new block.
            if (!added.empty())
                flush();
            removed.push_back(int(i));
        } else if (text.startsWith(u'+')) {
            added.push_back(int(i));
        } else {
            // The marker of a missing line break also ends a block: "-b", marker, "+c" at rows 2
            // to 4 give {2, -1}, {3, 3}, {-1, 4}.
            flush();
            pairs.push_back({int(i), int(i)});
        }
    }
    flush();
    return pairs;
}

}  // namespace pelto
