#pragma once
// The markdown parser of replies: CommonMark with the tables, strikethrough and task lists of the
// GitHub flavour, read by md4c, plus the syntaxes a view adds (MarkdownSyntaxes). md4c has no hook
// for syntaxes of its own nor for judging emphasis runs, so the parser rewrites the text md4c reads:
// a block of an added syntax becomes an HTML comment block, an inline match a code span, and a run of
// emphasis characters whose neighbour counts as punctuation gets an invisible character reference
// beside it. Where md4c reports text, the parser reads the original characters again, so none of
// these stand-ins ever shows.

#include <QString>

#include "shared/markdown/markdown_node.h"
#include "shared/markdown/markdown_syntax.h"

namespace pelto {

class MarkdownParser {
public:
    explicit MarkdownParser(MarkdownSyntaxes syntaxes = {});

    // The tree of `text`: an element "body" holding the blocks.
    MarkdownNode parse(const QString &text) const;

    const MarkdownSyntaxes &syntaxes() const { return syntaxes_; }

private:
    MarkdownSyntaxes syntaxes_;
};

}  // namespace pelto
