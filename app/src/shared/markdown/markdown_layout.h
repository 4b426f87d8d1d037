#pragma once
// Where md4c found text: one entry per run of text that a block holds directly (a paragraph, a
// heading, a table cell, an item of a tight list, a code or HTML block), with the original ranges of
// the text md4c reported in it. The parser looks for its own syntaxes only in the text of these
// blocks, and takes a block's inline content from the lines they cover.

#include <md4c.h>

#include <QString>
#include <utility>
#include <vector>

#include "shared/markdown/markdown_source.h"

namespace pelto {

// Where the line holding position `at` starts, and where it ends (before its "\n").
qsizetype lineStartOf(const QString &text, qsizetype at);
qsizetype lineEndOf(const QString &text, qsizetype at);

struct MarkdownLeaf {
    enum class Kind { paragraph, heading, cell, code, html };

    Kind kind = Kind::paragraph;
    int quoteDepth = 0;  // block quotes around it
    std::vector<std::pair<qsizetype, qsizetype>> pieces;
};

// Runs md4c over `source` with `flags` and lists its leaves in document order.
std::vector<MarkdownLeaf> markdownLeaves(const MarkdownSource &source, unsigned flags);

// The inline content of a leaf as the parser's syntaxes see it: its lines from the first to the last
// that hold its text, without container markers, heading marks or cell pipes, joined by "\n"; and for
// each character (and the end) its position in the original.
struct InlineContent {
    QString text;
    std::vector<qsizetype> origin;
};

InlineContent inlineContent(const QString &original, const MarkdownLeaf &leaf);

// Past the markers of block quotes and list items, and the blanks around them, from `at` on (up to
// `end`): where a block's own text starts on its first line.
qsizetype pastContainerMarkers(const QString &text, qsizetype at, qsizetype end);

// Runs md4c over `source` with `flags`, reporting to the callbacks of `parser` with `user` as their
// last argument.
void runMd4c(const MarkdownSource &source, unsigned flags, MD_PARSER parser, void *user);

}  // namespace pelto
