/*
 * Builds the shared reply parser on the first call, from the math and CJK emphasis rules, and
 * returns the same constant object from then on.
 */
#include "features/chat/ui/message/reply_markdown_parser.h"

#include "features/chat/ui/message/cjk_emphasis.h"
#include "features/chat/ui/message/math_markdown.h"

namespace pelto {

const MarkdownParser &replyMarkdownParser() {
    // C++ runs this initialiser once, even when several threads call first.
    static const MarkdownParser parser = [] {
        MarkdownSyntaxes syntaxes;
        syntaxes.inlines = mathInlineSyntaxes();
        syntaxes.blocks = mathBlockSyntaxes();
        syntaxes.delimiters = cjkEmphasisSyntaxes();
        return MarkdownParser(std::move(syntaxes));
    }();
    return parser;
}

}  // namespace pelto
