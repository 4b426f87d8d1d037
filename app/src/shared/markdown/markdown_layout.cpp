/*
 * Finds where each block's text lies in the original and rebuilds its inline content from there. A
 * first pass of md4c reports text as pointers into its input, which the collector turns into
 * original ranges grouped by block. Those ranges leave out delimiters and escapes, so
 * inlineContent() returns to the original lines they cover, strips the markers and records where
 * each character came from.
 */
#include "shared/markdown/markdown_layout.h"

#include <md4c.h>

namespace pelto {

// The search starts one before `at`, so a "\n" belongs to the line it ends: in "ab\ncd", 2 gives 0
// and 3 gives 3. Without the test for 0 the start would be -1, which Qt takes as the last
// character.
qsizetype lineStartOf(const QString &text, qsizetype at) { return at <= 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1; }

qsizetype lineEndOf(const QString &text, qsizetype at) {
    const qsizetype end = text.indexOf(u'\n', at);
    return end < 0 ? text.size() : end;
}

namespace {

struct LeafCollector {
    const MarkdownSource &source;
    std::vector<MarkdownLeaf> leaves;
    // The blocks entered and not yet left, innermost last; text belongs to the last one.
    std::vector<MD_BLOCKTYPE> open;
    int quoteDepth = 0;
    // Whether the next text continues the last leaf. Entering or leaving any block clears it, so
    // text that follows a nested list in an item starts a new leaf.
    bool leafOpen = false;

    MarkdownLeaf::Kind kindOf(MD_BLOCKTYPE type) const {
        switch (type) {
        case MD_BLOCK_H:
            return MarkdownLeaf::Kind::heading;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            return MarkdownLeaf::Kind::cell;
        case MD_BLOCK_CODE:
            return MarkdownLeaf::Kind::code;
        case MD_BLOCK_HTML:
            return MarkdownLeaf::Kind::html;
        // This includes a list item, which holds its text directly when the list is tight.
        default:
            return MarkdownLeaf::Kind::paragraph;
        }
    }

    static int enterBlock(MD_BLOCKTYPE type, void *, void *self) {
        auto *collector = static_cast<LeafCollector *>(self);
        collector->open.push_back(type);
        collector->quoteDepth += type == MD_BLOCK_QUOTE;
        collector->leafOpen = false;
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void *, void *self) {
        auto *collector = static_cast<LeafCollector *>(self);
        collector->open.pop_back();
        collector->quoteDepth -= type == MD_BLOCK_QUOTE;
        collector->leafOpen = false;
        return 0;
    }
    // Spans leave `leafOpen` alone, so emphasis does not split a paragraph. A callback that
    // returns anything but 0 would stop the parse.
    static int span(MD_SPANTYPE, void *, void *) { return 0; }
    static int text(MD_TEXTTYPE, const MD_CHAR *text, MD_SIZE size, void *self) {
        auto *collector = static_cast<LeafCollector *>(self);
        // md4c passes some text, such as the "\n" of a line break, from constants of its own,
        // which have no position in the original.
        if (!collector->source.holds(text) || collector->open.empty())
            return 0;
        if (!collector->leafOpen) {
            collector->leaves.push_back({collector->kindOf(collector->open.back()), collector->quoteDepth, {}});
            collector->leafOpen = true;
        }
        const qsizetype start = collector->source.originalAt(text);
        const qsizetype end = collector->source.originalAt(text + size);
        // A range that is empty in the original adds no piece, so a leaf may have none;
        // inlineContent() then returns empty content.
        if (end > start)
            collector->leaves.back().pieces.emplace_back(start, end);
        return 0;
    }
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Past the blanks and at most `depth` quote markers that continue a block on a later line.
qsizetype pastContinuationMarkers(const QString &text, qsizetype at, qsizetype end, int depth) {
    // The depth bounds the markers taken: with depth 1, "> > b" stops at the second ">". Fewer are
    // fine, as a lazy continuation line may have none.
    for (;;) {
        while (at < end && isBlank(text[at]))
            ++at;
        if (depth > 0 && at < end && text[at] == u'>') {
            ++at;
            --depth;
            continue;
        }
        return at;
    }
}

// The pipe that ends a cell: the first one at or after `at` that no backslash escapes.
qsizetype cellEnd(const QString &text, qsizetype at, qsizetype end) {
    // A row need not close with a pipe; its last cell then runs to `end`.
    for (; at < end; ++at) {
        if (text[at] == u'\\')
            ++at;
        else if (text[at] == u'|')
            return at;
    }
    return end;
}

qsizetype cellStart(const QString &text, qsizetype lineStart, qsizetype at) {
    // In "| a | b |" a position on "b" gives 5, just after the second pipe. A row without a
    // leading pipe gives the start of the line.
    for (qsizetype i = at - 1; i >= lineStart; --i)
        if (text[i] == u'|' && (i == lineStart || text[i - 1] != u'\\'))
            return i + 1;
    return lineStart;
}

}  // namespace

qsizetype pastContainerMarkers(const QString &text, qsizetype at, qsizetype end) {
    // Each pass takes one marker, so nested ones go in turn: "> 1. x" passes ">", then "1.", and
    // returns 5, the position of "x".
    for (;;) {
        while (at < end && isBlank(text[at]))
            ++at;
        if (at < end && text[at] == u'>') {
            ++at;
            continue;
        }
        qsizetype marker = at;
        if (marker < end && (text[marker] == u'-' || text[marker] == u'+' || text[marker] == u'*')) {
            ++marker;
        } else {
            // CommonMark allows an ordered marker at most nine digits. Digits without "." or ")"
            // after them are text.
            while (marker < end && marker - at < 9 && text[marker] >= u'0' && text[marker] <= u'9')
                ++marker;
            if (marker == at || marker >= end || (text[marker] != u'.' && text[marker] != u')'))
                return at;
            ++marker;
        }
        // A marker needs a blank after it, so the "*" that opens "*a*" is left to the text.
        if (marker < end && isBlank(text[marker]))
            at = marker;
        else
            return at;
    }
}

void runMd4c(const MarkdownSource &source, unsigned flags, MD_PARSER parser, void *user) {
    parser.abi_version = 0;
    parser.flags = flags;
    // The pointers md4c hands to the callbacks point into this buffer, which is what lets them be
    // mapped back through the same `source`.
    md_parse(source.utf8().constData(), MD_SIZE(source.utf8().size()), &parser, user);
}

std::vector<MarkdownLeaf> markdownLeaves(const MarkdownSource &source, unsigned flags) {
    LeafCollector collector{source, {}, {}, 0, false};
    MD_PARSER parser{};
    parser.enter_block = &LeafCollector::enterBlock;
    parser.leave_block = &LeafCollector::leaveBlock;
    parser.enter_span = &LeafCollector::span;
    parser.leave_span = &LeafCollector::span;
    parser.text = &LeafCollector::text;
    runMd4c(source, flags, parser, &collector);
    // A member is not moved from implicitly on return, so the move is spelled out.
    return std::move(collector.leaves);
}

InlineContent inlineContent(const QString &original, const MarkdownLeaf &leaf) {
    InlineContent content;
    if (leaf.pieces.empty())
        return content;
    const qsizetype first = leaf.pieces.front().first;
    const qsizetype last = leaf.pieces.back().second;
    auto append = [&](qsizetype start, qsizetype end) {
        content.text += QStringView(original).sliced(start, end - start);
        for (qsizetype i = start; i < end; ++i)
            content.origin.push_back(i);
    };
    auto trimEnd = [&](qsizetype from, qsizetype end) {
        while (end > from && isBlank(original[end - 1]))
            --end;
        return end;
    };
    // A cell widens to its pipes to take in delimiters md4c does not report as text. In "| a | *b*
    // |" the piece covers only "b", 7 to 8, and the content becomes " *b*", 5 to 9.
    if (leaf.kind == MarkdownLeaf::Kind::cell) {
        const qsizetype lineStart = lineStartOf(original, first);
        const qsizetype start = std::min(cellStart(original, lineStart, first), first);
        append(start, std::max(last, trimEnd(last, cellEnd(original, last, lineEndOf(original, last)))));
        // `origin` is one longer than `text`: the last entry is the position just past the
        // content. There is always an entry before it, since no piece is empty.
        content.origin.push_back(content.origin.back() + 1);
        return content;
    }
    for (qsizetype lineStart = lineStartOf(original, first);;) {
        const qsizetype lineEnd = lineEndOf(original, lineStart);
        const bool firstLine = lineStart <= first;
        const bool lastLine = lineEnd >= last;
        // Only the first line can hold list markers of the block's containers; later lines can
        // repeat no more than its quote markers.
        qsizetype start = firstLine ? pastContainerMarkers(original, lineStart, lineEnd)
                                    : pastContinuationMarkers(original, lineStart, lineEnd, leaf.quoteDepth);
        if (firstLine && leaf.kind == MarkdownLeaf::Kind::heading) {
            while (start < lineEnd && original[start] == u'#')
                ++start;
        }
        // The scan can mistake text for a marker: in the indented code line "    - x" it stops at
        // "x", while md4c's text starts at the "-".
        if (firstLine)
            start = std::min(start, first);
        qsizetype end = lineEnd;
        if (lastLine) {
            // What follows the last text on its line still belongs to the block (a closing delimiter,
            // the rest of a link), up to a heading's closing marks.
            end = trimEnd(last, lineEnd);
            // Closing marks go only when a blank stands before them: "# *a* #" ends after the
            // second "*", where the blank and the last "#" are dropped.
            if (leaf.kind == MarkdownLeaf::Kind::heading) {
                qsizetype marks = end;
                while (marks > last && original[marks - 1] == u'#')
                    --marks;
                if (marks < end && marks > last && isBlank(original[marks - 1]))
                    end = trimEnd(last, marks);
            }
        }
        // The joining "\n" maps to the one that ends the previous line in the original, so a
        // position on it stays valid even though markers were skipped.
        if (!content.text.isEmpty() || !firstLine) {
            content.text += u'\n';
            content.origin.push_back(lineStart - 1);
        }
        append(start, std::max(start, end));
        // The last line of the original may have no "\n", and stepping past it would leave the
        // text.
        if (lastLine || lineEnd >= original.size())
            break;
        lineStart = lineEnd + 1;
    }
    content.origin.push_back(content.origin.empty() ? first : content.origin.back() + 1);
    return content;
}

}  // namespace pelto
