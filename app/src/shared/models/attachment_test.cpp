/*
 * Pins down how attachments are made, read back and stored. Table rows feed the choice of type,
 * the size limits and the text built from command results, each row giving an input and the exact
 * outcome. Further tests cover round trips of content and JSON, the counting of PDF pages, and one
 * decoded block being shared by copies while several threads read it.
 */
#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "shared/models/attachment.h"
#include "shared/models/record_format_error.h"

namespace pelto {
namespace {

// The length is given because the literal holds zero bytes, at the first of which a plain C string
// would end. The 16 bytes are an 8-byte signature, a 4-byte length and "IHDR".
const QByteArray pngHeader("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Pads `head` to exactly `size` bytes, so `size` must not be below the head's own length.
QByteArray sized(const QByteArray &head, qint64 size, char fill = 'a') {
    QByteArray bytes = head;
    bytes.append(QByteArray(size - head.size(), fill));
    return bytes;
}

// Runs fromBytes and describes the outcome in one line: the type, or the error and its limit.
QString outcome(const QString &name, const QByteArray &bytes) {
    // Only the two refusal errors become text; any other exception escapes and fails the test.
    try {
        return Attachment::fromBytes(name, bytes).mimeType();
    } catch (const AttachmentTooLargeError &e) {
        return QStringLiteral("too large %1").arg(e.limit());
    } catch (const AttachmentUnsupportedError &) {
        return QStringLiteral("unsupported");
    }
}

TEST(AttachmentTest, FromBytesChoosesTypeAndEnforcesLimits) {
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *expected;
    };
    // Each limit is tried at its last accepted size and one byte above: 5'242'880 passes as an
    // image and 5'242'881 does not. The oversized text row also holds invalid UTF-8, so its
    // outcome shows which check runs first.
    const Case cases[] = {
        {"shot.png", sized(pngHeader, 5'242'880), "image/png"},
        {"shot.png", sized(pngHeader, 5'242'881), "too large 5242880"},
        {"SHOT.PNG", pngHeader, "image/png"},
        {"photo.JpEg", "not really a jpeg", "image/jpeg"},  // the name decides before the content
        {"a.gif", "GIF89a", "image/gif"},
        {"a.webp", "RIFF", "image/webp"},
        {"notes.txt", pngHeader, "unsupported"},  // holds a zero byte
        {"report", "%PDF-1.7\n", "application/pdf"},
        {"report", "%PDF", "text/plain"},  // fewer than five bytes is never a PDF by content
        {"paper.pdf", "whatever", "application/pdf"},
        {"big.pdf", sized("%PDF-", 10'485'760), "application/pdf"},
        {"big.pdf", sized("%PDF-", 10'485'761), "too large 10485760"},
        {"plain.txt", sized("", 262'144), "text/plain"},
        {"plain.txt", sized("\xff\xfe", 262'145), "too large 262144"},  // the limit comes before UTF-8
        {"bad.txt", "caf\xc3", "unsupported"},
        {"overlong.txt", "\xc0\xaf", "unsupported"},
        {"surrogate.txt", "\xed\xa0\x80", "unsupported"},
        {"Makefile", "all:\n\techo é\n", "text/plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(QString::fromUtf8(c.name), c.bytes), QString::fromUtf8(c.expected));
    }
}

// Both stored forms have to give back the original bytes: Base64 for the image, the text itself
// for the other file.
TEST(AttachmentTest, ContentIsKeptExactly) {
    const Attachment image = Attachment::fromBytes(QStringLiteral("a.png"), pngHeader);
    EXPECT_EQ(image.data(), QString::fromLatin1(pngHeader.toBase64()));
    EXPECT_EQ(image.bytes(), pngHeader);

    const QByteArray withBom("\xef\xbb\xbfhé\n");
    const Attachment text = Attachment::fromBytes(QStringLiteral("a.txt"), withBom);
    EXPECT_EQ(text.data(), QChar(0xfeff) + QStringLiteral("hé\n"));  // the mark is content too
    EXPECT_EQ(text.bytes(), withBom);

    // 6'000'000 bytes exceed the image limit of 5'242'880, which divided by 1024 * 1024 gives the
    // 5 in the message. FAIL is reached only if nothing is thrown.
    try {
        Attachment::fromBytes(QStringLiteral("big.png"), sized(pngHeader, 6'000'000));
        FAIL();
    } catch (const AttachmentError &e) {
        EXPECT_EQ(e.name(), QStringLiteral("big.png"));
        EXPECT_STREQ(e.what(), "big.png is larger than 5 MB.");
    }
}

TEST(AttachmentTest, CommandOutput) {
    struct Case {
        const char *result;
        const char *expected;
    };
    // The rows go from blank streams, which add no line, through trimmed ends and the two closing
    // notes, to values of the wrong type, which are ignored: the string "1" and the number 2.5 are
    // not integer exit codes.
    const Case cases[] = {
        {R"({"stdout":"","stderr":"   ","timedOut":false,"exitCode":0})", "$ make"},
        {R"({"stdout":"built\n\n","stderr":"warn  \n","exitCode":0})", "$ make\nbuilt\nwarn"},
        {R"({"stdout":"  indented\n","timedOut":true,"exitCode":137})",
         "$ make\n  indented\n(stopped after running too long)\n(exit code 137)"},
        {R"({"stdout":5,"exitCode":"1","timedOut":"yes"})", "$ make"},
        {R"({"exitCode":2.5})", "$ make"},
        {R"("not an object")", "$ make"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        const Attachment a = Attachment::commandOutput(QStringLiteral("make"), Json::parse(c.result));
        EXPECT_EQ(a.data(), QString::fromUtf8(c.expected));
        EXPECT_EQ(a.name(), QStringLiteral("$ make"));
        EXPECT_TRUE(a.isCommandOutput());
    }
}

TEST(AttachmentTest, PdfPageCount) {
    const auto pdf = [](const char *body) {
        return Attachment::fromBytes(QStringLiteral("d.pdf"), QByteArray("%PDF-1.4\n") + body);
    };
    // No page object is found, so the count of 0 is raised to 1.
    EXPECT_EQ(pdf("1 0 obj << /Type /Catalog >>").pdfPageCount(), 1);
    // "/Pages" is passed over; the three hits have a space, nothing and a newline between "/Type"
    // and "/Page".
    EXPECT_EQ(pdf("<< /Type /Pages /Kids [] >> << /Type /Page >> <</Type/Page/Parent 1 0 R>> << /Type\n/Page>>")
                  .pdfPageCount(),
              3);
    // The match ends exactly where the data does, so there is no following byte to test.
    EXPECT_EQ(pdf("/Type /Page").pdfPageCount(), 1);
    EXPECT_EQ(pdf("/Type /PageLabel /Type /Page2").pdfPageCount(), 1);
    EXPECT_EQ(Attachment::fromBytes(QStringLiteral("a.png"), pngHeader).pdfPageCount(), 0);
    // The type decides, not the content: text that looks like a page object has no pages.
    EXPECT_EQ(
        Attachment(QStringLiteral("t"), QStringLiteral("text/plain"), QStringLiteral("/Type /Page")).pdfPageCount(), 0);
}

// Many threads reading one attachment's decoded content at once all see the whole, same content;
// copies made before the first read share it instead of decoding again.
TEST(AttachmentTest, DecodedOnceForConcurrentReaders) {
    constexpr int readers = 8;
    constexpr int rounds = 200;
    std::atomic<int> wrong{0};
    for (int round = 0; round < rounds; ++round) {
        QByteArray pdf("%PDF-1.4\n");
        // Writes round % 7 + 1 page objects, so from 1 to 7; round 9 gives 3. The readers check
        // the count by the same formula.
        for (int page = 0; page <= round % 7; ++page)
            pdf += "<< /Type /Page >> ";
        pdf += QByteArray(4096 + round, 'x');
        const Attachment attachment = Attachment::fromBytes(QStringLiteral("d.pdf"), pdf);
        // Copied before anything is read, so the shared block is still empty when the threads
        // start.
        const Attachment copy = attachment;
        // Holds the threads back until all eight have arrived, so that their first reads fall
        // together and compete for the decoding.
        std::barrier start(readers);
        std::vector<std::thread> threads;
        for (int r = 0; r < readers; ++r)
            threads.emplace_back([&, r] {
                // Odd readers use the copy and even ones the original.
                const Attachment &mine = r % 2 ? copy : attachment;
                start.arrive_and_wait();
                // Mismatches go into an atomic counter that is checked once all threads are
                // joined.
                if (mine.bytes() != pdf || mine.pdfPageCount() != 1 + round % 7)
                    ++wrong;
            });
        for (std::thread &thread : threads)
            thread.join();
        // Equal addresses, not just equal bytes, show that the copy uses the same decoded block.
        EXPECT_EQ(&attachment.bytes(), &copy.bytes());
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AttachmentTest, Json) {
    const Attachment a(QStringLiteral("a.txt"), QStringLiteral("text/plain"), QStringLiteral("hi"));
    // Comparing the dumped string fixes the order of the keys as well as their values.
    EXPECT_EQ(a.toJson().dump(), R"({"name":"a.txt","mimeType":"text/plain","data":"hi"})");
    EXPECT_EQ(Attachment::fromJson(a.toJson()), a);
    // In turn: a missing key, a number for a string, null for a string, and a record that isn't an
    // object.
    for (const char *bad : {R"({"name":"a","mimeType":"text/plain"})", R"({"name":"a","mimeType":1,"data":""})",
                            R"({"name":null,"mimeType":"text/plain","data":""})", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Attachment::fromJson(Json::parse(bad)), RecordFormatError);
    }
    // The same record as the second one above, now for the wording, which has to name both the key
    // and the kind of record.
    try {
        Attachment::fromJson(Json::parse(R"({"name":"a","mimeType":1,"data":""})"));
    } catch (const RecordFormatError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The key \"mimeType\" of an attachment is missing or not a string."));
    }
}

}  // namespace
}  // namespace pelto
