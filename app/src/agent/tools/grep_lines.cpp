/*
 * Turns the byte offsets of pattern hits into line numbers. A text is split into parallel lists of
 * line starts and ends, and a binary search maps an offset back to its line. Single-line patterns
 * have each hit checked again inside its own line, while multiline patterns mark the lines from a
 * hit's first byte to its last. The line table must come from the same text that is searched,
 * since its offsets slice that text.
 */
#include "agent/tools/grep_lines.h"

#include <algorithm>
#include <cstring>

namespace pelto::tools {

void TextLines::assign(QByteArrayView text) {
    starts.clear();
    ends.clear();
    const qsizetype size = text.size();
    const char *data = text.data();
    qsizetype start = 0;
    // Looked up once for the whole text: without a "\r", each line end is found by memchr()
    // instead of byte by byte.
    const bool carriageReturns = std::memchr(data, '\r', size_t(size)) != nullptr;
    while (start < size) {
        qsizetype end = start;
        if (carriageReturns) {
            while (end < size && data[end] != '\n' && data[end] != '\r')
                ++end;
        } else {
            const void *newline = std::memchr(data + start, '\n', size_t(size - start));
            end = newline ? static_cast<const char *>(newline) - data : size;
        }
        starts.push_back(start);
        ends.push_back(end);
        // In "a\r\nb" the first line runs from 0 to 1 and the next starts at 3. When the text ends
        // without a line end, start moves past the size and the loop stops.
        start = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
    }
}

qsizetype TextLines::lineAt(qsizetype offset) const {
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    return after == starts.begin() ? 0 : qsizetype(after - starts.begin()) - 1;
}

namespace {

// The byte length of the UTF-8 character that starts with `lead`.
qsizetype characterLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

}  // namespace

// A hit of the whole-text search that only exists across a line end (a class like [^x] takes
// "\n") fails the check within its line; the search then goes on from the next line.
LineMatches linesWithMatches(const GrepMatcher &matcher, QByteArrayView text, const TextLines &lines) {
    LineMatches found;
    qsizetype from = 0;
    GrepMatchSpan span;
    while (from < text.size()) {
        GrepMatcher::Outcome outcome = matcher.find(text, from, span);
        if (outcome == GrepMatcher::Outcome::none)
            break;
        if (outcome == GrepMatcher::Outcome::limitReached) {
            found.limitReached = true;
            break;
        }
        const qsizetype line = lines.lineAt(span.start);
        if (line >= lines.count())
            break;
        bool inLine = matcher.isLiteral();
        if (!inLine) {
            const QByteArrayView own =
                text.sliced(lines.starts[size_t(line)], lines.ends[size_t(line)] - lines.starts[size_t(line)]);
            outcome = matcher.find(own, 0, span);
            if (outcome == GrepMatcher::Outcome::limitReached) {
                found.limitReached = true;
                break;
            }
            inLine = outcome == GrepMatcher::Outcome::found;
        }
        if (inLine)
            found.lines.push_back(line);
        if (line + 1 >= lines.count())
            break;
        // Going on from the next line's start lists a line once, however many hits it holds.
        from = lines.starts[size_t(line + 1)];
    }
    return found;
}

LineMatches linesSpanned(const GrepMatcher &matcher, QByteArrayView text, qsizetype lineCount) {
    std::vector<qsizetype> newlineStarts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            newlineStarts.push_back(i + 1);
    }
    const auto lineOf = [&](qsizetype offset) {
        return qsizetype(std::upper_bound(newlineStarts.begin(), newlineStarts.end(), offset) - newlineStarts.begin()) -
               1;
    };
    LineMatches found;
    std::vector<bool> marked(size_t(std::max<qsizetype>(lineCount, 0)), false);
    qsizetype from = 0;
    GrepMatchSpan span;
    while (from <= text.size()) {
        const GrepMatcher::Outcome outcome = matcher.find(text, from, span);
        if (outcome == GrepMatcher::Outcome::none)
            break;
        if (outcome == GrepMatcher::Outcome::limitReached) {
            found.limitReached = true;
            break;
        }
        const qsizetype first = lineOf(span.start);
        const qsizetype last = span.end > span.start ? lineOf(span.end - 1) : first;
        for (qsizetype line = first; line <= last && line < lineCount; ++line)
            marked[size_t(line)] = true;
        // An empty match would be found again at the same offset, so the search moves on by a
        // whole character. The matcher skips its UTF-8 check and must not be started inside one.
        if (span.end > span.start)
            from = span.end;
        else if (span.start < text.size())
            from = span.start + characterLength(static_cast<unsigned char>(text[span.start]));
        else
            break;
    }
    for (qsizetype line = 0; line < lineCount; ++line) {
        if (marked[size_t(line)])
            found.lines.push_back(line);
    }
    return found;
}

}  // namespace pelto::tools
