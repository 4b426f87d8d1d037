#include "shared/core/file_name_text.h"

#include <gtest/gtest.h>

namespace {

// Names a file system may hold, valid UTF-8 or not: each comes back byte for byte.
TEST(FileNameText, EveryByteSequenceRoundTrips) {
    const QByteArray cases[] = {
        "",
        "plain.txt",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",  // é, €, an emoji
        "caf\xe9.txt",                                // Latin-1
        "\xff\xfe",
        "cut\xe2\x82",           // a sequence cut short at the end
        "\xc0\x80",              // overlong NUL
        "\xed\xa0\x80",          // an encoded surrogate
        "\xf4\x8f\xbf\xbf",      // the last code point
        "\xf4\x90\x80\x80",      // past it
        "\xef\xbf\xbd\xff",      // a real replacement character, then a stray byte
        "\xf0\x9f\x98\x80\x80",  // a pair followed by a stray continuation byte
    };
    for (const QByteArray &bytes : cases) {
        const QString text = pelto::fileNameText(bytes);
        EXPECT_EQ(pelto::fileNameBytes(text), bytes) << bytes.toHex().toStdString();
    }
}

TEST(FileNameText, ValidUtf8ReadsAsItselfAndStrayBytesAsEscapes) {
    EXPECT_EQ(pelto::fileNameText("caf\xc3\xa9"), QStringLiteral("café"));
    const QString latin = pelto::fileNameText("caf\xe9");
    ASSERT_EQ(latin.size(), 4);
    EXPECT_EQ(latin.left(3), QStringLiteral("caf"));
    EXPECT_EQ(latin.at(3).unicode(), 0xDCE9);
    // Ordinary text goes out as UTF-8.
    EXPECT_EQ(pelto::fileNameBytes(QStringLiteral("€ 😀")), QByteArray("\xe2\x82\xac \xf0\x9f\x98\x80"));
}

TEST(FileNameText, SplitKeepsEmptyPieces) {
    const QByteArray bytes("a\0\0b\0", 5);
    const QList<QByteArrayView> pieces = pelto::splitBytes(bytes, '\0');
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_TRUE(pieces[1].isEmpty());
    EXPECT_EQ(pieces[2], "b");
    EXPECT_TRUE(pieces[3].isEmpty());
}

}  // namespace
