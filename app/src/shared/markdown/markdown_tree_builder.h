#pragma once
// Builds the tree of a text from md4c's report on the text with the parser's stand-ins, reading every
// piece of text from the original and putting the elements of the parser's own syntaxes where their
// stand-ins are.

#include <vector>

#include "shared/markdown/inline_stand_ins.h"
#include "shared/markdown/markdown_node.h"
#include "shared/markdown/markdown_source.h"
#include "shared/markdown/markdown_syntax.h"

namespace pelto {

// A block of one of the parser's block syntaxes, by the original position of its opener.
struct BlockStandIn {
    qsizetype opener = 0;
    const BlockSyntax *syntax = nullptr;
};

MarkdownNode buildMarkdownTree(const MarkdownSource &source, unsigned flags,
                               const std::vector<InlineStandIns::Atom> &atoms, const std::vector<BlockStandIn> &blocks);

}  // namespace pelto
