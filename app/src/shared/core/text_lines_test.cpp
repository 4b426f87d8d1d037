#include "shared/core/text_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(TextLines, SplitsAtEveryKindOfLineEnd) {
    struct Case {
        QString text;
        QStringList lines;
    };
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

}  // namespace
