#pragma once
// Trimming as the tools and the readers of other agents' files do it. The set of blanks is the one
// of the scripting languages those files come from: QChar::isSpace() would leave the byte-order
// mark, which editors leave at the start of files and models copy into their edits.

#include <QChar>
#include <QStringView>

namespace pelto {

// U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000 and U+FEFF.
constexpr bool isTrimmedBlank(char16_t c) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r'))
        return true;
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 ||
           c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

// The text without blanks at either end, or at its end only; views into the same characters.
QStringView trimBlanks(QStringView text);
QStringView trimBlanksEnd(QStringView text);

}  // namespace pelto
