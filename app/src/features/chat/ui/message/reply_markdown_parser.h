#pragma once
// The parser every block of a reply goes through: math first, then the CJK emphasis rules, on top of
// the GitHub flavour of CommonMark. Shared and never changed, so any thread may parse with it.

#include "shared/markdown/markdown_parser.h"

namespace pelto {

const MarkdownParser &replyMarkdownParser();

}  // namespace pelto
