#pragma once
// The ways a view extends the markdown parser: inline syntaxes tried before the parser's own at each
// position of a paragraph, block syntaxes for blocks that run from an opener to a line ending in a
// closer, and rules that change how a run of emphasis characters is judged from its neighbours.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "shared/markdown/markdown_node.h"

namespace pelto {

// What an inline syntax made at a position: the characters it took and the element standing for them.
struct InlineMatch {
    qsizetype length = 0;
    MarkdownNode node;
};

// Tried wherever the parser stands on `trigger` in the text of a paragraph, heading or table cell (not
// inside code, raw HTML or an autolink), before anything of the parser's own. Everything it takes is
// opaque to the parser; to emphasis around it, it counts as punctuation.
struct InlineSyntax {
    char16_t trigger = 0;
    std::function<std::optional<InlineMatch>(QStringView text, qsizetype at)> match;
};

// The opener a block line starts with (after any container markers and up to three spaces): its length
// and the text that, at the end of a line, closes the block.
struct BlockOpening {
    qsizetype length = 0;
    QString closer;
};

// A block from an opener to the first line (the opener's own included) whose text ends with the
// closer, or to the end of its container when no line does. It can interrupt a paragraph.
struct BlockSyntax {
    std::function<std::optional<BlockOpening>(QStringView line)> open;
    // Makes the element from the block's lines as written, container markers removed.
    std::function<MarkdownNode(const QStringList &lines)> build;
};

// How a run of emphasis characters is judged: with its real neighbours, or as if the one in front of it
// or behind it were punctuation.
enum class DelimiterNeighbours { asWritten, beforeAsPunctuation, afterAsPunctuation };

// Decides for every run of `character` that has a neighbour on both sides.
struct DelimiterSyntax {
    char16_t character = 0;
    std::function<DelimiterNeighbours(char32_t before, char32_t after)> classify;
};

struct MarkdownSyntaxes {
    std::vector<InlineSyntax> inlines;
    std::vector<BlockSyntax> blocks;
    std::vector<DelimiterSyntax> delimiters;
    // The extensions of the flavour replies are written in.
    bool tables = true;
    bool strikethrough = true;
    bool taskLists = true;
    // Bare web and mail addresses become links.
    bool bareLinks = false;
};

}  // namespace pelto
