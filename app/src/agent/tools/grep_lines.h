#pragma once
// Which lines of a file's text a grep pattern matches. A text is searched whole, once, rather
// than line by line, so a file without a match costs one search; each hit is then checked within
// its own line, so that what matches only across a line end does not count. A multiline pattern
// instead marks every line its matches touch.

#include <QByteArrayView>
#include <vector>

#include "agent/tools/grep_matcher.h"

namespace pelto::tools {

// The lines of a text split at "\r\n", "\r" or "\n"; a final line end adds no empty line.
struct TextLines {
    std::vector<qsizetype> starts;
    std::vector<qsizetype> ends;  // without the line end

    TextLines() = default;
    explicit TextLines(QByteArrayView text) { assign(text); }
    // The lines of another text, in the memory the last one used.
    void assign(QByteArrayView text);
    qsizetype count() const { return qsizetype(starts.size()); }
    // The line holding byte `offset`; an offset on a line end belongs to the line it ends.
    qsizetype lineAt(qsizetype offset) const;
};

struct LineMatches {
    std::vector<qsizetype> lines;  // 0-based, ascending
    bool limitReached = false;     // one match took more work than the pattern's bound allows
};

// The lines in which the pattern finds a match within the line alone.
LineMatches linesWithMatches(const GrepMatcher &matcher, QByteArrayView text, const TextLines &lines);

// The lines that matches of a multiline pattern touch, from the line of a match's first character
// to that of its last, below `lineCount`. Only "\n" starts a line here, so a lone "\r" does not
// move the count.
LineMatches linesSpanned(const GrepMatcher &matcher, QByteArrayView text, qsizetype lineCount);

}  // namespace pelto::tools
