#pragma once
// Loose matching of an edit's old text. When the text an edit replaces does not occur in the file,
// the model has usually copied it with small differences: spaces at line ends, another indentation,
// curly quotes for straight ones or the reverse, or readFile's line numbers. These routines find
// what it most likely meant and what to write there instead; the caller tries them only after an
// exact search found nothing, so an exact match is never widened. Also here: removing readFile's
// line-number prefixes, for edits and for the chat's view of a read.

#include <QString>
#include <optional>
#include <vector>

namespace pelto::tools {

// A stretch of the file's text [start, end) and what replaces it.
struct LooseRange {
    qsizetype start = 0;
    qsizetype end = 0;
    QString replacement;
    bool operator==(const LooseRange &) const = default;
};

// The ranges of the first strategy that finds any (line-end spaces, then the same with quotes made
// straight, then indentation), with replacements that follow the file's quotes and indentation;
// empty when none does. Ranges are in ascending order and never overlap.
std::vector<LooseRange> looseMatches(const QString &fileText, const QString &oldText, const QString &newText);

// Each line of `oldText` may end in any spaces and tabs in the file.
std::vector<LooseRange> matchesIgnoringLineEndSpaces(const QString &fileText, const QString &oldText,
                                                     const QString &newText);
// The lines of `oldText` may sit at any indentation in the file as long as they keep their relative
// indentation; the replacement is moved to the indentation found.
std::vector<LooseRange> matchesIgnoringIndentation(const QString &fileText, const QString &oldText,
                                                   const QString &newText);

// Curly quotes made straight; every one is one character replaced by one, so offsets stay.
QString straightQuotes(const QString &text);
// Straight quotes made curly: opening at the start or after a blank, "(", "[" or "{"; else closing.
QString curlyQuotes(const QString &text);

// The text without readFile's line-number prefixes when every line has one; none otherwise.
std::optional<QString> withoutCopiedLineNumbers(const QString &text);
// The text with every readFile line-number prefix removed, from whichever lines have one.
QString withoutLineNumberPrefixes(const QString &text);
// readFile's content without its prefixes, which must number the lines from `firstLine` on; none
// when a line lacks its expected prefix.
std::optional<QString> withoutLineNumbers(const QString &text, qint64 firstLine);

}  // namespace pelto::tools
