#pragma once
// The highlighter's answer as a tree: runs of text, and spans that give their children one or
// more highlight.js class names ("hljs-keyword", "hljs-title function_", "language-xml"). Views
// style a span by its class names; the text of the tree, read in order, is the code itself.

#include <QString>
#include <optional>
#include <vector>

namespace pelto {

struct HighlightNode {
    QString className;  // empty for a run of text
    QString value;      // the text of a run; empty for a span
    std::vector<HighlightNode> children;

    bool operator==(const HighlightNode &) const = default;
};

using HighlightNodes = std::vector<HighlightNode>;

// Reads the HTML that highlight.js writes (text with &amp; &lt; &gt; &quot; &#x27; escaped, and
// <span class="…"> elements); none for anything else.
std::optional<HighlightNodes> parseHighlightHtml(const QString &html);

// Writes the nodes back as highlight.js writes them, so that the tree can be compared with it.
QString highlightHtml(const HighlightNodes &nodes);

// The code the nodes hold, without markup.
QString highlightText(const HighlightNodes &nodes);

}  // namespace pelto
