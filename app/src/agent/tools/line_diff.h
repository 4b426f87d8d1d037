#pragma once
// The line diff of every file change the agent makes: which lines of two texts stay, go and come
// (Myers' greedy search with a cap on the edit distance), the unified-diff hunks that show it, and
// the added and removed counts of such hunks for the chat's badges. Callers add the file headers.
// Pure functions over texts in memory; only the counts memo is shared, behind a lock.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <span>
#include <vector>

namespace pelto::tools {

enum class DiffOp { same, removed, added };

// "DiffOp." and the value's name.
QString label(DiffOp op);

// One line of a diff. A diff runs in the order of the new text, removed lines before the added
// lines that replace them.
struct DiffLine {
    DiffOp op = DiffOp::same;
    QString text;
    bool operator==(const DiffLine &) const = default;
};

std::vector<DiffLine> diffLines(const QStringList &oldLines, const QStringList &newLines);

// The largest edit distance searched for; a middle part that needs more edits is shown as wholly
// removed and wholly added, which bounds both time and the trace kept for backtracking.
inline constexpr int diffEditCap = 4000;
// The number of lines of a diff text kept for display and storage.
inline constexpr qsizetype unifiedDiffLineLimit = 2000;

// The hunks from `oldText` to `newText`; the empty text when nothing differs. Lines are split at
// any line end, so line endings never differ; a last line without a line break differs from the
// same line with one and is followed by "\ No newline at end of file". Cut after `lineLimit` lines
// (none: never) with a closing line saying how many more there were.
QString unifiedDiff(const QString &oldText, const QString &newText,
                    std::optional<qsizetype> lineLimit = unifiedDiffLineLimit);

struct DiffCounts {
    qsizetype added = 0;
    qsizetype removed = 0;
    bool operator==(const DiffCounts &) const = default;
};

// The added and removed lines of a stored diff text, file headers not counted. Remembers the last
// 256 texts by identity (the same shared string data), so the views that ask on every rebuild
// neither hash nor rescan a text they asked about before. A cut diff text counts what it shows.
DiffCounts diffStats(const QString &diffText);

// The added and removed lines between two texts, counted on the whole diff: what a change reports,
// whatever the length of its shown (cut) diff text.
DiffCounts lineChangeCounts(const QString &oldText, const QString &newText);

// One line as the search compares it: its text and, for the last line of a text without a final
// line break, that mark, so that "a" at the end of a file differs from "a" followed by a break.
struct DiffKey {
    QStringView text;
    bool unterminated = false;
    friend bool operator==(const DiffKey &a, const DiffKey &b) {
        return a.unterminated == b.unterminated && a.text == b.text;
    }
};

// A diff as positions: for `same` and `removed` an index into the old lines, for `added` into the
// new ones. The form the hunk writer walks without copying line texts.
struct DiffStep {
    DiffOp op;
    qsizetype index;
};

std::vector<DiffStep> diffSteps(std::span<const DiffKey> oldLines, std::span<const DiffKey> newLines);

// A text's lines for the diff: split at "\r\n", "\r" or "\n", no empty piece after a final break,
// the last line marked unterminated when the text does not end with a break.
std::vector<DiffKey> diffKeys(QStringView text);

}  // namespace pelto::tools
