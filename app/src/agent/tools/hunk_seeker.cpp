/*
 * Applies the hunks of a patch to a text held as a list of lines. applyChunks seeks each hunk with
 * seekLines, from a cursor that moves past the hunk before it, and collects replacements; the new
 * text is built once every hunk has its place, so a failed search throws before any result exists.
 * Line indexes refer to the unedited lines throughout, so nothing has to be shifted when hunks add
 * or remove lines.
 */
#include "agent/tools/hunk_seeker.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/similar_text.h"
#include "shared/core/text_trim.h"

#include <algorithm>

namespace pelto::tools {

namespace {

// seekLines walks this front to back and stops at the first level that matches, so the order is
// what lets a stricter match win.
constexpr MatchLevel matchLevels[] = {MatchLevel::exact, MatchLevel::trimEnd, MatchLevel::trim, MatchLevel::normalised};

// The forms of `lines` compared at `level`. Only the last level makes new text; `storage` keeps it
// alive behind the views.
std::vector<QStringView> formsAt(MatchLevel level, const QStringList &lines, qsizetype from,
                                 std::vector<QString> &storage) {
    // Entry 0 stands for line `from`, so a caller must subtract `from` from a file line number
    // before indexing.
    std::vector<QStringView> forms;
    forms.reserve(size_t(lines.size() - from));
    if (level == MatchLevel::normalised) {
        // The views made below point into `storage`, so it must outlive them unchanged. File and
        // pattern need a storage each, as both sets are compared side by side.
        storage.clear();
        storage.reserve(size_t(lines.size() - from));
        for (qsizetype i = from; i < lines.size(); ++i)
            storage.push_back(normalizedLine(lines[i]));
        forms.assign(storage.begin(), storage.end());
        return forms;
    }
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        forms.push_back(level == MatchLevel::exact     ? line
                        : level == MatchLevel::trimEnd ? trimBlanksEnd(line)
                                                       : trimBlanks(line));
    }
    return forms;
}

// Old lines from `start` up to, but not including, `start + length` give way to `lines`. A length
// of 0 is a pure insertion before `start`.
struct Replacement {
    qsizetype length = 0;
    QStringList lines;
    qsizetype start = 0;
};

}  // namespace

QString normalizedLine(QStringView line) {
    QString out = line.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u >= 0x2010 && u <= 0x2015) || u == 0x2212)
            c = u'-';
        else if (u >= 0x2018 && u <= 0x201b)
            c = u'\'';
        else if (u >= 0x201c && u <= 0x201f)
            c = u'"';
        else if (u == 0xa0 || (u >= 0x2002 && u <= 0x200a) || u == 0x202f || u == 0x205f || u == 0x3000)
            c = u' ';
    }
    // Trimming comes last, when a no-break or ideographic space at either end has already become a
    // plain one.
    return trimBlanks(out).toString();
}

std::optional<LinesFound> seekLines(const QStringList &fileLines, const QStringList &pattern, qsizetype from,
                                    bool endOfFile) {
    if (pattern.isEmpty())
        return LinesFound{from, MatchLevel::exact};
    // The last index at which the pattern still fits: 4 file lines and a pattern of 2 give 2. Once
    // `from` is no greater than this, the sizes reserved in formsAt are positive.
    const qsizetype last = fileLines.size() - pattern.size();
    if (pattern.size() > fileLines.size() || last < from)
        return std::nullopt;
    std::vector<QString> fileStorage;
    std::vector<QString> patternStorage;
    for (const MatchLevel level : matchLevels) {
        const std::vector<QStringView> file = formsAt(level, fileLines, from, fileStorage);
        const std::vector<QStringView> sought = formsAt(level, pattern, 0, patternStorage);
        const auto matchesAt = [&](qsizetype at) {
            for (size_t j = 0; j < sought.size(); ++j)
                if (file[size_t(at - from) + j] != sought[j])
                    return false;
            return true;
        };
        // The end is tried before the scan but within the same level: for the pattern `}`, a file
        // of `}`, `x`, ` }` gives index 0, because the exact level finds the first line before
        // blanks are ignored.
        if (endOfFile && matchesAt(last))
            return LinesFound{last, level};
        for (qsizetype at = from; at <= last; ++at)
            if (matchesAt(at))
                return LinesFound{at, level};
    }
    return std::nullopt;
}

QString applyChunks(const QString &text, const std::vector<PatchChunk> &chunks, const QString &path) {
    QString plain = text;
    // One CRLF anywhere decides for the whole text, so lines that ended in a bare LF come out with
    // CRLF too.
    const bool crlf = plain.contains(QStringLiteral("\r\n"));
    if (crlf)
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting "a\nb\n" leaves an empty piece after the last break, which is no line and is
    // dropped. An empty text is treated the same way, so it has no lines and whatever is added to
    // it gains a final break.
    const bool endsWithBreak = plain.isEmpty() || plain.endsWith(u'\n');
    QStringList lines = plain.split(u'\n');
    if (endsWithBreak)
        lines.removeLast();

    std::vector<Replacement> replacements;
    qsizetype cursor = 0;
    for (const PatchChunk &chunk : chunks) {
        if (chunk.context) {
            const std::optional<LinesFound> anchor = seekLines(lines, {*chunk.context}, cursor);
            if (!anchor)
                throw FileToolError(QStringLiteral("Patch line %1: `@@ %2` isn't a line of %3 after the hunks before "
                                                   "it. Read the file again and copy the line exactly.")
                                        .arg(chunk.line)
                                        .arg(*chunk.context, path));
            // Old lines are sought below the anchor, so a hunk that repeats its anchor as its
            // first line can't match on that same line.
            cursor = anchor->index + 1;
        }
        // Added lines alone go after their anchor, or without one at the end of the file.
        const qsizetype insertAt = chunk.context ? cursor : lines.size();
        // An insertion leaves the cursor where it is, so an append at the end doesn't stop a later
        // hunk from matching further up.
        if (chunk.oldLines.isEmpty()) {
            replacements.push_back({0, chunk.newLines, insertAt});
            continue;
        }
        QStringList oldLines = chunk.oldLines;
        QStringList newLines = chunk.newLines;
        std::vector<std::optional<qsizetype>> keptFrom = chunk.keptFrom;
        std::optional<LinesFound> found = seekLines(lines, oldLines, cursor, chunk.endOfFile);
        // A blank line closing a hunk is often just the gap before the next part of the patch.
        if (!found && oldLines.last().isEmpty()) {
            oldLines.removeLast();
            if (!newLines.isEmpty() && newLines.last().isEmpty()) {
                // `keptFrom` runs parallel to `newLines`, so both must shrink together.
                newLines.removeLast();
                keptFrom.pop_back();
            }
            // Without that line a hunk may hold only added lines, which go where such a hunk's go,
            // not wherever an empty pattern would be "found".
            if (oldLines.isEmpty()) {
                replacements.push_back({0, newLines, insertAt});
                continue;
            }
            found = seekLines(lines, oldLines, cursor, chunk.endOfFile);
        }
        // The message is given the hunk's full old lines, not the copy shortened for the second
        // try.
        if (!found)
            throw FileToolError(QStringLiteral("Patch line %1: ").arg(chunk.line) +
                                notFoundMessage(lines.join(u'\n'), chunk.oldLines.join(u'\n'), path,
                                                QStringLiteral("The hunk's text")) +
                                QStringLiteral(" The unchanged and `-` lines of a hunk are the file's lines as they "
                                               "are, in order, after the hunks before it."));
        const qsizetype start = found->index;
        const qsizetype length = oldLines.size();
        // Unchanged lines keep the file's own form, so a loose match never rewrites them.
        for (qsizetype i = 0; i < newLines.size(); ++i) {
            // An index can point at the closing blank line dropped above. With old lines `a` and a
            // blank, shortened to length 1, a new line kept from index 1 lies outside the match
            // and stays as the patch has it.
            const std::optional<qsizetype> kept = keptFrom[size_t(i)];
            if (kept && *kept < length)
                newLines[i] = lines[start + *kept];
        }
        replacements.push_back({length, newLines, start});
        cursor = start + length;
    }

    // Each hunk is sought after the one before it, so the replacements do not overlap; in start
    // order (ties in patch order) the new lines can be laid down front to back in one pass.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const Replacement &a, const Replacement &b) { return a.start < b.start; });
    QStringList result;
    // The first old line not yet laid down. For lines a, b with x inserted at 1 and b replaced by
    // B at 1, it goes 0, 1, 2 and the result is a, x, B.
    qsizetype copied = 0;
    for (const Replacement &replacement : replacements) {
        result.append(lines.mid(copied, replacement.start - copied));
        result.append(replacement.lines);
        copied = replacement.start + replacement.length;
    }
    result.append(lines.mid(copied));

    QString out = result.join(u'\n');
    // A text whose lines were all removed must end up empty, not as a single line break.
    if (endsWithBreak && !result.isEmpty())
        out += u'\n';
    if (crlf)
        out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return out;
}

}  // namespace pelto::tools
