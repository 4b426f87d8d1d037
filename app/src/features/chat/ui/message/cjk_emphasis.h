#pragma once
// Emphasis in Chinese, Japanese and Korean text. CommonMark judges a run of "*" or "_" by its
// neighbours, and a run between a CJK letter and a bracket or quotation mark can then neither open
// nor close: "中**「引文」**中" would show its asterisks. Where a run has punctuation on one side and a
// CJK letter on the other, the letter counts as punctuation, which CJK text, written without spaces,
// needs; every other run is judged as CommonMark says.

#include <vector>

#include "shared/markdown/markdown_syntax.h"

namespace pelto {

// The rules for runs of "*" (emphasis inside words allowed) and of "_" (not allowed); built once.
const std::vector<DelimiterSyntax> &cjkEmphasisSyntaxes();

// A character of the CJK blocks (U+3000–U+30FF, U+3400–U+4DBF, U+4E00–U+9FFF, U+AC00–U+D7AF,
// U+F900–U+FAFF, U+FE30–U+FE4F, U+FF00–U+FFEF), their punctuation included.
bool isCjkCharacter(char32_t c);

// Punctuation as CommonMark defines it: ASCII punctuation and Unicode's punctuation and symbol classes.
bool isMarkdownPunctuation(char32_t c);

}  // namespace pelto
