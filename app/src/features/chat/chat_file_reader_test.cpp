/*
 * Checks readChatFile on small files built in memory. One table covers files that yield a chat,
 * with the messages, title, damaged line numbers and torn mark expected of each; a second covers
 * files that must be refused, with the exact message. A test between them checks that damaged
 * bytes come back unchanged.
 */
#include "features/chat/chat_file_reader.h"

#include <gtest/gtest.h>

#include "features/chat/chat_file_error.h"

namespace pelto {
namespace {

// Flattens the messages into one string that is easy to compare: two messages give "a;b;", an
// empty list gives "", and a message without a text shows up as "?".
QByteArray texts(const Json &conversation) {
    QByteArray out;
    for (const Json &message : conversation["messages"])
        out += message.value("text", std::string("?")).c_str() + QByteArray(";");
    return out;
}

struct DecodeCase {
    const char *name;
    QByteArray file;
    QByteArray messages;  // the texts of the messages read, each followed by ";"
    const char *title;    // the chat's title after reading
    std::vector<qsizetype> damagedLines;
    bool torn;
};

// Each case is read from scratch and compared on every expected field, so a case about damage also
// proves that the surrounding records still applied.
TEST(ChatFileReaderTest, ReadsWhatSurvivesOfEachFileShape) {
    // Has no line break of its own; the cases add one, or leave the break after their last line
    // out to imitate a write that was cut short.
    const QByteArray whole =
        R"({"id":"1","title":"T","updatedAt":"2026-01-01T00:00:00.000Z","messages":[{"role":"user","text":"a"}]})";
    const std::vector<DecodeCase> cases = {
        {"one whole record", whole + "\n", "a;", "T", {}, false},
        {"change records apply in order",
         whole + "\n" + R"({"from":1,"messages":[{"role":"model","text":"b"}]})" + "\n" +
             R"({"from":0,"messages":[{"role":"user","text":"c"}],"conversation":{"id":"1","title":"U","updatedAt":"2026-01-02T00:00:00.000Z"}})" +
             "\n",
         "c;",
         "U",
         {},
         false},
        {"a from past the end keeps all",
         whole + "\n" + R"({"from":9,"messages":[{"role":"model","text":"b"}]})" + "\n",
         "a;b;",
         "T",
         {},
         false},
        {"settings alone keep the messages",
         whole + "\n" +
             R"({"conversation":{"id":"1","title":"P","updatedAt":"2026-01-02T00:00:00.000Z","pinned":true}})" + "\n",
         "a;",
         "P",
         {},
         false},
        {"torn last line is left out", whole + "\n" + R"({"from":1,"messages":[{"role":"mod)", "a;", "T", {}, true},
        {"torn last line that parses applies",
         whole + "\n" + R"({"from":1,"messages":[{"role":"model","text":"b"}]})",
         "a;b;",
         "T",
         {},
         false},
        {"damaged middle line is set aside",
         whole + "\n" + "{\"from\":1,\"mess\x01\n" + R"({"from":1,"messages":[{"role":"model","text":"b"}]})" + "\n",
         "a;b;",
         "T",
         {2},
         false},
        {"damaged last line ending in a line feed", whole + "\n" + "garbage\n", "a;", "T", {2}, false},
        {"a line that is not an object", whole + "\n" + "[1,2]\n" + "\"text\"\n", "a;", "T", {2, 3}, false},
        {"a change of the wrong shape", whole + "\n" + R"({"from":1,"messages":"b"})" + "\n", "a;", "T", {2}, false},
        {"unknown keys are kept and ignored",
         R"({"id":"1","title":"T","updatedAt":"2026-01-01T00:00:00.000Z","later":{"x":1},"messages":[{"role":"user","text":"a","later":2}]})"
         "\n"
         R"({"from":1,"messages":[],"soon":true})"
         "\n",
         "a;",
         "T",
         {},
         false},
        {"carriage returns and blank lines",
         whole + "\r\n\r\n" + R"({"from":0,"messages":[]})" + "\r",
         "",
         "T",
         {},
         false},
        {"a whole record starts over",
         whole + "\n" + R"({"from":1,"messages":[{"role":"model","text":"b"}]})" + "\n" +
             R"({"id":"1","title":"W","updatedAt":"2026-01-01T00:00:00.000Z","messages":[]})" + "\n",
         "",
         "W",
         {},
         false},
    };
    for (const DecodeCase &c : cases) {
        // Names the case in failure output, since all cases share the same expectations.
        SCOPED_TRACE(c.name);
        const ChatFileContent content = readChatFile(c.file);
        EXPECT_EQ(texts(content.conversation), c.messages);
        EXPECT_EQ(content.conversation["title"].get<std::string>(), c.title);
        // No case has an array among its settings, so an array as the last value can only be the
        // message list.
        EXPECT_EQ(content.conversation.back().is_array(), true) << "messages come last";
        // Only the line numbers are compared here; the next test looks at the text.
        std::vector<qsizetype> damaged;
        for (const DamagedLine &line : content.damaged)
            damaged.push_back(line.number);
        EXPECT_EQ(damaged, c.damagedLines);
        EXPECT_EQ(content.tornTail, c.torn);
    }
}

// The line holds a control character and a byte that is not valid UTF-8, so any detour through a
// decoded string would alter it. The line feed after it is not part of the kept text.
TEST(ChatFileReaderTest, KeepsTheDamagedTextByteForByte) {
    const QByteArray damaged = "{\"from\":1,\"mess\x01\xff";
    const ChatFileContent content =
        readChatFile(R"({"id":"1","title":"T","updatedAt":"2026-01-01T00:00:00.000Z","messages":[]})"
                     "\n" +
                     damaged + "\n");
    // Stops the test when the count is wrong, because the next line reads the first element.
    ASSERT_EQ(content.damaged.size(), 1u);
    EXPECT_EQ(content.damaged[0].text, damaged);
}

TEST(ChatFileReaderTest, RefusesFilesWithoutAChat) {
    // Damaged or torn text alone leaves nothing to return, so it ends like an empty file. A
    // well-formed change with no chat before it has its own message, whether it changes messages
    // or only settings.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"", "The file holds no conversation."},
        {"\n\n", "The file holds no conversation."},
        {"not json\n", "The file holds no conversation."},
        {R"({"id":"1","title":"T","mess)", "The file holds no conversation."},
        {R"({"from":0,"messages":[]})"
         "\n",
         "A saved change comes before the conversation it changes."},
        {R"({"conversation":{"id":"1"}})"
         "\n",
         "A saved change comes before the conversation it changes."},
    };
    for (const auto &[file, sentence] : cases) {
        SCOPED_TRACE(file.toStdString());
        try {
            readChatFile(file);
            // Reached only when no exception came; without it a file that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "read a chat";
        } catch (const ChatFileError &error) {
            EXPECT_EQ(error.message(), sentence);
        }
    }
}

}  // namespace
}  // namespace pelto
