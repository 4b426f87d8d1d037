/*
 * Checks the decoder on small handwritten streams, on malformed or oversized input, and on a
 * recorded stream that is cut and damaged at random. The helpers run a stream through a fresh
 * decoder, feeding it in pieces and then finishing it, so no state passes from one case to the
 * next. The random test first takes the recording read whole as its reference, then expects the
 * same data from every way of cutting it. Damaged copies have no fixed result: they must either
 * decode to valid UTF-8 or throw SseFormatError.
 */
#include "agent/llm/sse_decoder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

using pelto::llm::isValidUtf8;
using pelto::llm::SseDecoder;
using pelto::llm::SseEvent;
using pelto::llm::SseFormatError;

namespace {

// PELTO_TEST_SOURCE_DIR must name the source root. A failed open is recorded without stopping,
// since a fatal gtest assertion can't be used in a function that returns a value; the caller stops
// on the empty result instead.
QByteArray recordedStream() {
    QFile file(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/llm/testdata/anthropic_stream.sse");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// `cuts` are offsets into the stream in ascending order, none past its end; a smaller cut after a
// larger one would ask for a slice of negative length. With no cuts the whole stream goes in as
// one chunk.
std::vector<SseEvent> decodeInPieces(const QByteArray &stream, const std::vector<qsizetype> &cuts) {
    SseDecoder decoder;
    std::vector<SseEvent> events;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        decoder.feed(QByteArrayView(stream).sliced(from, cut - from), events);
        from = cut;
    }
    decoder.feed(QByteArrayView(stream).sliced(from), events);
    decoder.finish(events);
    return events;
}

std::vector<SseEvent> decode(const QByteArray &stream) { return decodeInPieces(stream, {}); }

// Keeps the data alone, so comparisons made through it don't notice a changed type or id.
QList<QByteArray> dataOf(const std::vector<SseEvent> &events) {
    QList<QByteArray> out;
    for (const auto &e : events)
        out.append(e.data);
    return out;
}

}  // namespace

TEST(SseDecoder, FramingCases) {
    struct Case {
        const char *name;
        QByteArray stream;
        QList<QByteArray> data;
    };
    const Case cases[] = {
        {"data lines of one event are joined with a line break", "data: {\"a\":\ndata: 1}\n\n", {"{\"a\":\n1}"}},
        {"comments and unknown fields are skipped", ": ping\nfoo: bar\ndata: x\n\n", {"x"}},
        {"only one leading space is dropped", "data:  two\n\ndata:none\n\n", {" two", "none"}},
        {"CRLF and lone CR end lines", "data: a\r\n\r\ndata: b\r\rdata: c\n\n", {"a", "b", "c"}},
        {"an event without data is not one", "event: ping\n\nid: 7\n\ndata: real\n\n", {"real"}},
        {"the end marker is dropped", "data: first\n\ndata: [DONE]\n\n", {"first"}},
        {"a missing final blank line still ends the event", "data: a\n\ndata: last", {"a", "last"}},
        {"an event cut after its data line ends at the end", "data: tail\n", {"tail"}},
        {"a byte-order mark at the start is dropped",
         "\xEF\xBB\xBF"
         "data: bom\n\n",
         {"bom"}},
        {"a field without colon counts as empty data", "data\n\n", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dataOf(decode(c.stream)), c.data) << c.name;

    const auto events = decode("event: message_start\nid: 3\ndata: {}\n\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "message_start");
    EXPECT_EQ(events[0].id, "3");
}

TEST(SseDecoder, ReportsTheEndMarker) {
    SseDecoder decoder;
    std::vector<SseEvent> events;
    decoder.feed("data: [DONE]\n\n", events);
    EXPECT_TRUE(decoder.sawDoneMarker());
    EXPECT_TRUE(events.empty());
}

TEST(SseDecoder, RejectsMalformedUtf8AndOversizedInput) {
    EXPECT_THROW(decode("data: \xC3\x28\n\n"), SseFormatError);          // bad continuation
    EXPECT_THROW(decode("data: \xE0\x80\xAF\n\n"), SseFormatError);      // overlong
    EXPECT_THROW(decode("data: \xED\xA0\x80\n\n"), SseFormatError);      // surrogate
    EXPECT_THROW(decode("data: \xF4\x90\x80\x80\n\n"), SseFormatError);  // past U+10FFFF
    EXPECT_THROW(decode("data: \xE2\x82"), SseFormatError);              // cut at the very end

    // These 106 bytes hold no line ending, so the bound must already act while the line is being
    // kept, not once it is complete.
    SseDecoder small(64);
    std::vector<SseEvent> events;
    EXPECT_THROW(small.feed(QByteArray("data: ") + QByteArray(100, 'x'), events), SseFormatError);
    // The bound is per line and event, not per chunk: a large first read of short events is fine.
    SseDecoder bounded(64);
    // Adds up to 790 bytes in one chunk, far over the bound of 64, while the longest line, "data:
    // event 49", has 14.
    QByteArray many;
    for (int i = 0; i < 50; ++i)
        many += "data: event " + QByteArray::number(i) + "\n\n";
    std::vector<SseEvent> fine;
    bounded.feed(many, fine);
    EXPECT_EQ(fine.size(), 50u);
    // Each line has 46 bytes and passes the line bound of 64; the second one throws because the
    // joined data would need 40 + 40 + 1 bytes.
    SseDecoder joined(64);
    EXPECT_THROW(
        joined.feed(QByteArray("data: ") + QByteArray(40, 'x') + "\ndata: " + QByteArray(40, 'y') + "\n", events),
        SseFormatError);
}

TEST(SseDecoder, Utf8Validation) {
    // These 43 bytes take both ASCII paths: five steps of eight, then three single bytes.
    EXPECT_TRUE(isValidUtf8("plain ascii that is longer than eight bytes"));
    EXPECT_TRUE(isValidUtf8("Z\xC3\xBCrich \xE2\x98\x80\xEF\xB8\x8F \xF0\x9F\x98\x80"));
    // The three rejected inputs fail on their first byte: a continuation byte with no lead, C0,
    // which could only start an overlong form, and FF, which is above the last lead byte F4.
    EXPECT_FALSE(isValidUtf8("\x80"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(isValidUtf8("\xFF"));
}

// Recorded streams cut at random places (inside lines, CRLF pairs, multi-byte characters and the
// byte-order mark) decode exactly as when read whole; corrupted ones never crash and only ever fail
// with the decoder's own error.
TEST(SseDecoder, FuzzedSplitsAndCorruptions) {
    const QByteArray recorded = recordedStream();
    ASSERT_FALSE(recorded.isEmpty());
    QByteArray crlf = recorded;
    crlf.replace("\n", "\r\n");
    const QByteArray withBom = "\xEF\xBB\xBF" + recorded;
    const auto expected = dataOf(decode(recorded));
    // Ties the test to the recording: replacing the file with one that holds another number of
    // events means changing this count.
    ASSERT_EQ(expected.size(), 20);

    // The fixed seed lets a failing round be run again. Both loops draw from this one generator,
    // so changing the draws in the first also changes the corruptions in the second.
    std::mt19937 random(20261217);
    for (const QByteArray &stream : {recorded, crlf, withBom}) {
        for (int round = 0; round < 400; ++round) {
            std::uniform_int_distribution<int> count(1, 40);
            // Leaves out 0 and the stream's size, which would only add an empty chunk at either
            // end.
            std::uniform_int_distribution<qsizetype> at(1, stream.size() - 1);
            std::vector<qsizetype> cuts(count(random));
            for (auto &cut : cuts)
                cut = at(random);
            if (round % 50 == 0) {  // every single-byte split once in a while
                cuts.clear();
                for (qsizetype i = 1; i < stream.size(); ++i)
                    cuts.push_back(i);
            }
            // decodeInPieces needs ascending cuts, and std::unique removes only neighbouring
            // duplicates, so sorting has to come first.
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            ASSERT_EQ(dataOf(decodeInPieces(stream, cuts)), expected) << "round " << round;
        }
    }

    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray broken = recorded;
        std::uniform_int_distribution<int> edits(1, 8);
        for (int e = edits(random); e > 0; --e) {
            // Built anew for each edit because the edits change the length, and an index from the
            // old range could lie past the end.
            std::uniform_int_distribution<qsizetype> at(0, broken.size() - 1);
            const qsizetype i = at(random);
            switch (random() % 4) {
            case 0:
                broken[i] = static_cast<char>(random() % 256);
                break;
            case 1:
                broken.remove(i, 1 + random() % 16);
                break;
            case 2:
                broken.insert(i, QByteArray(1 + random() % 4, static_cast<char>(random() % 256)));
                break;
            case 3:
                broken.truncate(i);
                break;
            }
            // Truncating at 0 or removing every byte leaves nothing to edit, and the next range
            // would be 0 to -1, which the distribution doesn't allow.
            if (broken.isEmpty())
                break;
        }
        std::vector<qsizetype> cuts;
        // Starts between 1 and 7 and moves on by 1 to 97, so the cuts come out ascending and
        // distinct without sorting.
        for (qsizetype i = 1 + random() % 7; i < broken.size(); i += 1 + random() % 97)
            cuts.push_back(i);
        try {
            const auto events = decodeInPieces(broken, cuts);
            // Lines are checked before they are split at the ASCII colon and joined with a line
            // break, neither of which can break up a character, so data that comes out must still
            // be valid.
            for (const auto &e : events)
                ASSERT_TRUE(isValidUtf8(e.data));
        } catch (const SseFormatError &) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);  // the corruptions did reach the decoder's checks
}
