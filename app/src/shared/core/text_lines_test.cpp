/*
 * Checks textLines against a table of inputs, and lineFeedCount against QString's own count.
 */
#include "shared/core/text_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(TextLines, SplitsAtEveryKindOfLineEnd) {
    struct Case {
        QString text;
        QStringList lines;
    };
    // In "a\n\r\nb" the "\n" ends "a" and the pair after it ends an empty line; "\r\n\r" is a pair
    // and then a lone "\r", hence two empty lines.
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\n", {"a", "b"}},
        {"a", {"a"}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r", {"a"}},
        {"\r\n\r", {"", ""}},
        {"x\n\ny\n\n", {"x", "", "y", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pelto::textLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextLines, CountsLineFeedsAsTheUnitByUnitCountDoes) {
    // Long enough that the search runs in wide steps, with feeds at each step's edges.
    QString long_(1000, u'x');
    for (qsizetype at : {0, 15, 16, 31, 32, 500, 999})
        long_[at] = u'\n';
    for (const QString &text : {QString(), QStringLiteral("\n"), QStringLiteral("a\r\nb\rc\n\n"), long_})
        EXPECT_EQ(pelto::lineFeedCount(text), text.count(u'\n')) << text.size();
}

}  // namespace
