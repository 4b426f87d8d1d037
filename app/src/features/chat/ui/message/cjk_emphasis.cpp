/*
 * Supplies the delimiter rules that let emphasis open and close between a CJK letter and
 * punctuation, by pairing both emphasis characters with one classifier that tests the code points
 * on either side of a run.
 */
#include "features/chat/ui/message/cjk_emphasis.h"

#include <QChar>

namespace pelto {

namespace {

// The CJK blocks include their own punctuation, so the letter's side must also fail the
// punctuation test: 中 then 「 gives `beforeAsPunctuation`, while 「 then 」 stays `asWritten`.
DelimiterNeighbours classify(char32_t before, char32_t after) {
    if (isMarkdownPunctuation(after) && isCjkCharacter(before) && !isMarkdownPunctuation(before))
        return DelimiterNeighbours::beforeAsPunctuation;
    if (isMarkdownPunctuation(before) && isCjkCharacter(after) && !isMarkdownPunctuation(after))
        return DelimiterNeighbours::afterAsPunctuation;
    return DelimiterNeighbours::asWritten;
}

}  // namespace

const std::vector<DelimiterSyntax> &cjkEmphasisSyntaxes() {
    static const std::vector<DelimiterSyntax> syntaxes{{u'*', classify}, {u'_', classify}};
    return syntaxes;
}

bool isCjkCharacter(char32_t c) {
    return (c >= 0x3000 && c <= 0x30ff) || (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) ||
           (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
           (c >= 0xff00 && c <= 0xffef);
}

bool isMarkdownPunctuation(char32_t c) {
    if (c < 0x80)
        return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
               (c >= 0x7b && c <= 0x7e);
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

}  // namespace pelto
