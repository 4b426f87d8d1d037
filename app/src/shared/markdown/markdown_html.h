#pragma once
// A markdown tree as HTML, written the way the CommonMark reference renderer writes it (with the
// tables, strikethrough and task lists of the GitHub flavour), so that a parse can be compared with
// the reference's examples and with the real program. Elements of added syntaxes are written as
// elements of their own name with their attributes.

#include <QString>

#include "shared/markdown/markdown_node.h"

namespace pelto {

QString markdownHtml(const MarkdownNode &root);

}  // namespace pelto
