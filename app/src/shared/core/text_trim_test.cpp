/*
 * Runs both trims over one table, whose rows hold a text, its form without blanks at either end
 * and its form without blanks at the end only.
 */
#include "shared/core/text_trim.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(TextTrim, RemovesEveryBlankOfTheSetAndNothingElse) {
    struct Case {
        QString text;
        QString trimmed;
        QString trimmedEnd;
    };
    const QString bom(QChar(0xfeff));
    const QString nbsp(QChar(0xa0));
    const QString ideographic(QChar(0x3000));
    const QString zeroWidth(QChar(0x200b));  // not a blank: it stays
    const Case cases[] = {
        {"", "", ""},
        {" \t\r\n\v\f", "", ""},
        {"  a b  ", "a b", "  a b"},
        {bom + "x" + bom, "x", bom + "x"},
        {nbsp + "x\u2028", "x", nbsp + "x"},
        {ideographic + "x\u205f\u2000\u200a", "x", ideographic + "x"},
        {"\u0085x\u1680", "x", "\u0085x"},
        {zeroWidth + "x" + zeroWidth, zeroWidth + "x" + zeroWidth, zeroWidth + "x" + zeroWidth},
    };
    // Each row goes through both functions, so a trim that touches the wrong end shows: "  a b  "
    // must give "a b" from the first and "  a b" from the second. A failing row prints its input.
    for (const Case &c : cases) {
        EXPECT_EQ(pelto::trimBlanks(c.text).toString(), c.trimmed) << c.text.toStdString();
        EXPECT_EQ(pelto::trimBlanksEnd(c.text).toString(), c.trimmedEnd) << c.text.toStdString();
    }
}

}  // namespace
