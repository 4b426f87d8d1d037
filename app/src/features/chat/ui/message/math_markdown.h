#pragma once
// TeX in replies. Inside a paragraph, math between "$$" or "\[" and "\]" is display math and math
// between single dollars or "\(" and "\)" is text math, all as "math-inline" elements; a line that
// starts with "$$" or "\[" opens a "math-block" element that runs to the line ending in its closer.
// Each element keeps its TeX, the text it was made from and its style, so that TeX the renderer
// cannot read can be shown as written.

#include <QString>
#include <vector>

#include "shared/markdown/markdown_syntax.h"

namespace pelto {

// The dollar and the bracket notations, in that order; built once.
const std::vector<InlineSyntax> &mathInlineSyntaxes();
// The block opened by "$$" or "\[" at the start of a line; built once.
const std::vector<BlockSyntax> &mathBlockSyntaxes();

// An element named `name` with the attributes "tex", "source" and "display" ("true" or "false").
MarkdownNode mathElement(const QString &name, const QString &tex, const QString &source, bool display);

// The source and the TeX of a math element; empty when it lacks them.
struct MathText {
    QString source;
    QString tex;
};
MathText mathOf(const MarkdownNode &element);

}  // namespace pelto
