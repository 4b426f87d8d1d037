/*
 * Parses a patch text into a list of file operations in a single pass. The text is first freed of
 * a surrounding fence or here-document, then its opening and closing lines are checked and
 * removed, and the parser walks what is left. One index into those lines is shared by all the
 * section methods. Each starts on its marker line and stops at the first line it doesn't take,
 * where the main loop goes on.
 */
#include "agent/tools/patch_parser.h"

#include "agent/tools/file_tool_error.h"
#include "shared/core/text_trim.h"

#include <QRegularExpression>
#include <QStringList>

namespace pelto::tools {

namespace {

const QString beginPatch = QStringLiteral("*** Begin Patch");
const QString endPatch = QStringLiteral("*** End Patch");
const QString addMarker = QStringLiteral("*** Add File: ");
const QString deleteMarker = QStringLiteral("*** Delete File: ");
const QString updateMarker = QStringLiteral("*** Update File: ");
const QString moveMarker = QStringLiteral("*** Move to: ");
const QString endOfFileMarker = QStringLiteral("*** End of File");
// Any line with this prefix ends the current section, even an unknown marker, which the main loop
// then refuses.
const QString sectionStart = QStringLiteral("*** ");

// Lines split at "\r\n", "\r" or "\n", empty pieces kept: line numbers count every line.
QStringList splitLines(const QString &text) {
    // "\r\n" comes first in the alternation, so a CRLF counts as one break. Otherwise "a\r\nb"
    // would give three pieces and shift the line numbers.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// Only builds the error; the caller throws it.
FileToolError lineError(int line, const QString &sentence) {
    return FileToolError(QStringLiteral("Line %1: ").arg(line) + sentence);
}

// Walks the body (the lines between the opening and closing lines) once.
class PatchParser {
public:
    explicit PatchParser(QStringList body) : body_(std::move(body)) {}

    std::vector<PatchOp> parse() {
        std::vector<PatchOp> ops;
        while (at_ < body_.size()) {
            const QString &line = body_[at_];
            // Blank lines are skipped only between sections. For a deletion, the braces of
            // DeleteOp evaluate left to right, so the path is read from the marker line before
            // `at_++` moves past it.
            if (trimBlanks(line).isEmpty())
                ++at_;
            else if (line.startsWith(addMarker))
                ops.push_back(addSection());
            else if (line.startsWith(deleteMarker))
                ops.push_back(DeleteOp{markerPath(deleteMarker), lineNumber(at_++)});
            else if (line.startsWith(updateMarker))
                ops.push_back(updateSection());
            else
                throw lineError(lineNumber(at_), QStringLiteral("expected `%1…`, `%2…` or `%3…`, but this is `%4`.")
                                                     .arg(addMarker, deleteMarker, updateMarker, line));
        }
        if (ops.empty())
            throw FileToolError(QStringLiteral("The patch changes no files."));
        return ops;
    }

private:
    // Body line i is patch line i + 2: the opening line is line 1.
    static int lineNumber(qsizetype index) { return int(index) + 2; }

    // Expects the current line to start with `marker` and doesn't advance `at_`, so the caller can
    // still take the line's number before moving on.
    QString markerPath(const QString &marker) const {
        const QString path = trimBlanks(QStringView(body_[at_]).sliced(marker.size())).toString();
        if (path.isEmpty())
            throw lineError(lineNumber(at_), QStringLiteral("`%1` needs a path.").arg(trimBlanks(marker)));
        return path;
    }

    // The lines "+a" and "+" give the content "a\n\n". An added line that itself begins with "***
    // " doesn't end the section, because its `+` comes first.
    AddOp addSection() {
        AddOp op{markerPath(addMarker), lineNumber(at_), {}};
        ++at_;
        for (; at_ < body_.size() && !body_[at_].startsWith(sectionStart); ++at_) {
            if (!body_[at_].startsWith(u'+'))
                throw lineError(lineNumber(at_),
                                QStringLiteral("each line of a file being added starts with `+`, but this is `%1`.")
                                    .arg(body_[at_]));
            op.content += QStringView(body_[at_]).sliced(1);
            op.content += u'\n';
        }
        return op;
    }

    UpdateOp updateSection() {
        UpdateOp op{markerPath(updateMarker), lineNumber(at_), std::nullopt, {}};
        ++at_;
        // A move is recognized only directly below the update marker. Further down, the same line
        // would end the section and be refused by the main loop.
        if (at_ < body_.size() && body_[at_].startsWith(moveMarker)) {
            op.moveTo = markerPath(moveMarker);
            ++at_;
        }
        std::optional<PatchChunk> hunk;
        bool afterEndOfFile = false;
        // Stores the open hunk unless it is empty and leaves none open. This keeps empty hunks out
        // of `chunks`.
        const auto finish = [&] {
            if (hunk && !hunk->isEmpty())
                op.chunks.push_back(*hunk);
            hunk.reset();
        };
        for (; at_ < body_.size(); ++at_) {
            const QString &line = body_[at_];
            const int number = lineNumber(at_);
            // Has to come before the section test below, because this marker starts with "*** "
            // too and would otherwise end the section.
            if (trimBlanks(line) == endOfFileMarker) {
                if (!hunk || hunk->isEmpty())
                    throw lineError(number,
                                    QStringLiteral("`%1` ends a hunk, so it comes after one.").arg(endOfFileMarker));
                hunk->endOfFile = true;
                finish();
                afterEndOfFile = true;
                continue;
            }
            // Leaves `at_` on the marker so that the main loop reads it as the next section.
            if (line.startsWith(sectionStart))
                break;
            if (line.startsWith(QStringLiteral("@@"))) {
                finish();
                const QString context = trimBlanks(QStringView(line).sliced(2)).toString();
                hunk = PatchChunk{context.isEmpty() ? std::nullopt : std::optional(context), number, {}, {}, {}, false};
                afterEndOfFile = false;
                continue;
            }
            // Once a hunk is closed by the end-of-file marker, a plain hunk line can't start
            // another one; it takes a new `@@` line.
            if (afterEndOfFile)
                throw lineError(number, QStringLiteral("after `%1`, a hunk starts with `@@`, but this is `%2`.")
                                            .arg(endOfFileMarker, line));
            // The first hunk may leave out its `@@` line. It then has no context and takes the
            // number of its first line.
            if (!hunk)
                hunk = PatchChunk{std::nullopt, number, {}, {}, {}, false};
            addHunkLine(*hunk, line, number);
        }
        finish();
        // An update without hunks is accepted when it moves the file, which makes a pure rename
        // possible.
        if (op.chunks.empty() && !op.moveTo)
            throw lineError(op.line, QStringLiteral("`%1%2` has no hunks to apply.").arg(updateMarker, op.path));
        return op;
    }

    // Keeps `keptFrom` parallel to `newLines`: each entry is the index in `oldLines` of the same
    // unchanged line, or nothing for an added one. The lines " a", "-b", "+c", " d" give the old
    // lines a, b, d, the new lines a, c, d and the entries 0, nothing, 2.
    static void addHunkLine(PatchChunk &hunk, const QString &line, int number) {
        // An entirely empty line counts as an unchanged empty line, as if its leading space were
        // there.
        const QChar kind = line.isEmpty() ? u' ' : line.front();
        const QString rest = line.isEmpty() ? QString() : line.sliced(1);
        if (kind == u' ') {
            // Taken before the append, when the size is still the index the line is about to get.
            hunk.keptFrom.push_back(hunk.oldLines.size());
            hunk.oldLines << rest;
            hunk.newLines << rest;
        } else if (kind == u'-') {
            hunk.oldLines << rest;
        } else if (kind == u'+') {
            hunk.keptFrom.push_back(std::nullopt);
            hunk.newLines << rest;
        } else {
            throw lineError(number, QStringLiteral("each line of a hunk starts with a space (unchanged), `-` "
                                                   "(removed) or `+` (added), but this is `%1`. Lines that start a "
                                                   "file's part of the patch start with `*** `.")
                                        .arg(line));
        }
    }

    QStringList body_;
    // Index of the next line not yet taken; it only moves forward.
    qsizetype at_ = 0;
};

}  // namespace

QString unwrapPatch(const QString &raw) {
    // A here-document opener, optionally after the word apply_patch, with a bare or quoted end word.
    static const QRegularExpression hereDocument(QStringLiteral(R"(^(?:apply_patch\s+)?<<\s*(['"]?)(\w+)\1$)"));
    QStringList lines = splitLines(trimBlanks(raw).toString());
    if (lines.size() >= 2) {
        const QString first = trimBlanks(lines.first()).toString();
        const QStringView last = trimBlanks(lines.last());
        const QRegularExpressionMatch opener = hereDocument.match(first);
        // The last line must repeat the opener's end word, so "<<'EOF'" needs "EOF". An opening
        // fence may carry a language name, but the closing one must be bare. If the two ends don't
        // match, the text stays as it is.
        const bool wrapped = (opener.hasMatch() && last == opener.capturedView(2)) ||
                             (first.startsWith(QStringLiteral("```")) && last == u"```");
        if (wrapped)
            lines = lines.mid(1, lines.size() - 2);
    }
    return lines.join(u'\n');
}

std::vector<PatchOp> parsePatch(const QString &text) {
    const QStringList lines = splitLines(unwrapPatch(text));
    // Splitting gives at least one piece even for empty text, so `first()` has a line to return
    // and an empty patch is refused here.
    if (trimBlanks(lines.first()) != beginPatch)
        throw FileToolError(QStringLiteral("A patch starts with a line `%1`.").arg(beginPatch));
    if (lines.size() < 2 || trimBlanks(lines.last()) != endPatch)
        throw FileToolError(QStringLiteral("A patch ends with a line `%1`.").arg(endPatch));
    // Drops the opening and closing lines. With nothing between them the body is empty, and
    // parse() refuses the patch because it changes no files.
    return PatchParser(lines.mid(1, lines.size() - 2)).parse();
}

}  // namespace pelto::tools
