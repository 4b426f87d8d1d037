#pragma once
// Hunk application: finds each hunk of a patch's file update in the file's text and applies it, in
// memory. Finding is forgiving in a fixed order (exactly, then ignoring trailing blanks, then
// blanks at both ends, then with typographic dashes, quotes and blanks made plain) and a stricter
// match always wins. Unchanged lines are written back as the file has them, so a loose match never
// rewrites them, and the file keeps its line endings and its final line break or the lack of one.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pelto::tools {

// One hunk of a file update, as the patch parser makes it.
struct PatchChunk {
    std::optional<QString> context;  // the anchor line after "@@", trimmed; none when empty or absent
    int line = 0;                    // patch line of the "@@" line, or of the first line without one
    QStringList oldLines;            // unchanged and removed lines: what must be found in the file
    QStringList newLines;            // unchanged and added lines: what replaces them
    // For each new line: its index in `oldLines` when unchanged, none when added.
    std::vector<std::optional<qsizetype>> keptFrom;
    bool endOfFile = false;  // the hunk belongs at the end of the file

    bool isEmpty() const { return oldLines.isEmpty() && newLines.isEmpty(); }
    bool operator==(const PatchChunk &) const = default;
};

// How strictly two lines were compared, strictest first.
enum class MatchLevel { exact, trimEnd, trim, normalised };

struct LinesFound {
    qsizetype index = 0;
    MatchLevel level = MatchLevel::exact;
    bool operator==(const LinesFound &) const = default;
};

// Where `pattern` occurs in `fileLines` at or after `from`: the strictest level at which it occurs
// anywhere there, and within it the earliest place, or the last possible place first when
// `endOfFile`. An empty pattern is found at `from`.
std::optional<LinesFound> seekLines(const QStringList &fileLines, const QStringList &pattern, qsizetype from,
                                    bool endOfFile = false);

// A line with Unicode dashes, quotes and blanks made plain, then trimmed.
QString normalizedLine(QStringView line);

// The text with every hunk applied, in patch order, each sought after the one before it. Throws
// FileToolError naming the patch line and `path` when an anchor or a hunk is not found.
QString applyChunks(const QString &text, const std::vector<PatchChunk> &chunks, const QString &path);

}  // namespace pelto::tools
