#include "src/util/utf8_stream_decoder.h"

#include <gtest/gtest.h>

namespace pelto::pty2 {
namespace {

// Every split of the input into two reads decodes to the same text as decoding it whole.
TEST(Utf8StreamDecoder, CharactersSplitBetweenReadsArriveWhole) {
    const QByteArray inputs[] = {
        QString::fromUtf8("a\u00e9b").toUtf8(),      // two bytes
        QString::fromUtf8("\u20ac uro").toUtf8(),    // three bytes
        QString::fromUtf8("x\U0001F600y").toUtf8(),  // four bytes
        QByteArray("ok\xff\xfe"
                   "done"),  // malformed in the middle
        QByteArray("\xe2\x82"
                   "A"),  // broken sequence before ASCII
    };
    for (const QByteArray &input : inputs) {
        const QString whole = QString::fromUtf8(input);
        for (qsizetype split = 0; split <= input.size(); ++split) {
            Utf8StreamDecoder decoder;
            QString text = decoder.decode(input.first(split));
            text += decoder.decode(input.sliced(split));
            text += decoder.flush();
            EXPECT_EQ(text, whole) << input.toHex().constData() << " split at " << split;
        }
    }
}

TEST(Utf8StreamDecoder, IncompleteSequenceAtTheEndBecomesOneReplacementCharacter) {
    Utf8StreamDecoder decoder;
    EXPECT_EQ(decoder.decode("ab\xf0\x9f\x98"), "ab");
    EXPECT_EQ(decoder.flush(), QString(QChar::ReplacementCharacter));
    EXPECT_EQ(decoder.flush(), QString());
    EXPECT_EQ(decoder.decode("c"), "c");
}

}  // namespace
}  // namespace pelto::pty2
