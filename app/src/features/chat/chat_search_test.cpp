/*
 * Pins down how chat texts are searched: the snippet cut around a match, the joining of messages,
 * the bound of the text cache, and the quick reading of a chat file. Snippet cases run as a table
 * through searchPattern and snippetOf, and the offsets are checked by cutting the hit back out of
 * the snippet. The chat file cases run each file through both readers and compare the texts, with
 * the full reader as the reference.
 */
#include "features/chat/chat_search.h"

#include <gtest/gtest.h>

#include "features/chat/chat_file_error.h"
#include "features/chat/chat_file_reader.h"
#include "features/chat/chat_file_search_text.h"
#include "features/chat/search_text_cache.h"

namespace pelto {
namespace {

struct SnippetCase {
    const char *name;
    QString text;
    QString query;
    std::optional<QString> snippet;  // none: no match
    QString hit;                     // the snippet's text from start to end
};

TEST(ChatSearchTest, SnippetsShowTheMatchInItsOwnMessage) {
    // The match starts at 46, so the cut falls at 22, the space after "delta", and moves on to 23,
    // where "epsilon" begins. The end is 23 + 100 = 123, which is 71 units past the match and
    // lands inside "psi"; only the front is moved to a word start.
    const QString longBefore = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta ");
    const QString longAfter = QStringLiteral(
        " iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon phi chi psi omega "
        "and then some more words to pass a hundred characters");
    const std::vector<SnippetCase> cases = {
        {"no match", "hello", "bye", std::nullopt, ""},
        {"case is ignored", "Say HELLO there", "hello", QString("Say HELLO there"), "HELLO"},
        {"near the start there is no leading mark", "see the Needle here", "needle", QString("see the Needle here"),
         "Needle"},
        {"in the middle of a long message both sides are cut", longBefore + "NEEDLE" + longAfter, "needle",
         QStringLiteral(
             "…epsilon zeta eta theta NEEDLE iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon phi "
             "chi ps…"),
         "NEEDLE"},
        {"never reaches into the neighbours",
         QStringLiteral("first message") + QChar(0) + "the needle" + QChar(0) + "third message", "needle",
         QString("the needle"), "needle"},
        {"whitespace runs become one space", "a\n\n  needle \t\t b", "needle", QString("a needle b"), "needle"},
        {"CJK text", QStringLiteral("我们今天讨论了数据库迁移的步骤"), QStringLiteral("数据库"),
         QStringLiteral("我们今天讨论了数据库迁移的步骤"), QStringLiteral("数据库")},
        {"literal, not a pattern", "cost is 3.5 (approx)", "3.5 (", QString("cost is 3.5 (approx)"), "3.5 ("},
    };
    for (const SnippetCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SearchSnippet> snippet = snippetOf(c.text, searchPattern(c.query));
        // An ASSERT, as a mismatch here must stop the test: past the check below, both optionals
        // are read without another look.
        ASSERT_EQ(snippet.has_value(), c.snippet.has_value());
        if (!snippet)
            continue;
        EXPECT_EQ(snippet->text, *c.snippet);
        // The offsets must point into the collapsed text with its leading mark, not into the
        // source text.
        EXPECT_EQ(snippet->text.mid(snippet->start, snippet->end - snippet->start), c.hit);
    }
}

TEST(ChatSearchTest, CutsNeverSplitASurrogatePair) {
    // Emoji are two UTF-16 units; every cut point lands on one of them somewhere in this sweep.
    const QString emoji = QStringLiteral("😀");
    for (int pad = 0; pad < 4; ++pad) {
        // The match starts at 80 + pad, with 80 units of emoji before it and 160 after, so both
        // sides are cut. There is no whitespace, so the step to a word start finds nothing to move
        // to.
        QString text = QString(pad, u'a');
        for (int i = 0; i < 40; ++i)
            text += emoji;
        text += QStringLiteral("needle");
        for (int i = 0; i < 80; ++i)
            text += emoji;
        const std::optional<SearchSnippet> snippet = snippetOf(text, searchPattern("needle"));
        ASSERT_TRUE(snippet);
        // Half a pair left at either cut would stand alone, next to the ellipsis or the match, so
        // each half is checked for its partner.
        for (qsizetype i = 0; i < snippet->text.size(); ++i) {
            const QChar c = snippet->text[i];
            if (c.isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < snippet->text.size() && snippet->text[i + 1].isLowSurrogate()) << pad;
            }
            if (c.isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && snippet->text[i - 1].isHighSurrogate()) << pad;
            }
        }
    }
}

TEST(ChatSearchTest, ChatTextJoinsTheCurrentBranchByNul) {
    // Only the top-level text counts: "hidden" sits in another branch and "thought" in the
    // reasoning, and neither may turn up. The last message has no text but still gets its
    // separator, hence the NUL at the end of the expected text.
    const Json messages = Json::parse(
        R"([{"role":"user","text":"one","otherBranches":[[{"role":"user","text":"hidden"}]]},{"role":"model","text":"two","reasoning":[{"text":"thought"}]},{"role":"model"}])");
    EXPECT_EQ(chatSearchText(messages), QStringLiteral("one") + QChar(0) + "two" + QChar(0));
}

TEST(ChatSearchTest, ChatsInMemoryAreSearchedMessageByMessage) {
    const std::vector<ChatMessage> messages = {ChatMessage(ChatRole::user, "first about Kubernetes"),
                                               ChatMessage(ChatRole::model, QStringLiteral("第二条：数据库"))};
    const std::optional<SearchSnippet> latin = searchMessages(messages, searchPattern("KUBERNETES"));
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->text, "first about Kubernetes");
    const std::optional<SearchSnippet> cjk = searchMessages(messages, searchPattern(QStringLiteral("数据库")));
    ASSERT_TRUE(cjk);
    EXPECT_EQ(cjk->text, QStringLiteral("第二条：数据库"));
    // Four characters stand before the match, the full-width colon among them, and no leading mark
    // is added because the cut reaches the start of the message.
    EXPECT_EQ(cjk->start, 4);
    // This query would match if the end of the first text ran straight into the start of the
    // second.
    EXPECT_FALSE(searchMessages(messages, searchPattern("kubernetes第二")));
}

TEST(ChatSearchTest, TextCacheStaysWithinItsBound) {
    SearchTextCache cache(10);
    cache.add("a", "1234");
    cache.add("b", "1234");
    EXPECT_EQ(cache.take("a"), "1234");  // now b is the least recently used
    // 4 + 4 + 4 would be 12, over the bound of 10, so one entry has to go. Taking a text leaves it
    // in the cache and renews it, which is why b goes and a can be taken again.
    cache.add("c", "1234");
    EXPECT_EQ(cache.total(), 8);
    EXPECT_EQ(cache.take("b"), std::nullopt);
    EXPECT_EQ(cache.take("a"), "1234");
    // 11 units exceed the whole bound, so the text is not kept, and the entries already there
    // stay: the total is still 8.
    cache.add("huge", QString(11, u'x'));
    EXPECT_EQ(cache.take("huge"), std::nullopt);
    EXPECT_EQ(cache.total(), 8);
    // Adding under a key already there replaces its text: 8 - 4 + 2 = 6.
    cache.add("a", "12");
    EXPECT_EQ(cache.total(), 6);
    cache.remove("c");
    EXPECT_EQ(cache.total(), 2);
    EXPECT_EQ(cache.size(), 1);
}

}  // namespace
}  // namespace pelto

namespace pelto {
namespace {

// The search's quick reading of a chat file gives what the full reader gives, or leaves the file
// to it.
TEST(ChatSearchTest, QuickFileTextAgreesWithTheFullReader) {
    const QByteArray whole =
        R"({"id":"1","title":"T","updatedAt":"2026-01-01T00:00:00.000Z","messages":[{"role":"user","text":"a"},{"role":"model","text":"b"}]})";
    // Each file is a whole chat line followed by change lines, or a departure from that form: a
    // missing line feed, a torn or damaged line, a change with no chat before it, or nothing at
    // all.
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"whole", whole + "\n"},
        {"changes", whole + "\n" + R"({"from":1,"messages":[{"role":"model","text":"c"},{"role":"user"}]})" + "\n" +
                        R"({"conversation":{"id":"1","title":"U"}})" + "\n"},
        {"from past the end", whole + "\n" + R"({"from":7,"messages":[{"text":"d"}]})" + "\n"},
        {"cut to nothing, then a message and a non-message",
         whole + "\n" + R"({"from":0,"messages":[{"text":"g"},"x"]})" + "\n"},
        {"no line feed at the end", whole},
        {"torn", whole + "\n" + R"({"from":1,"mess)"},
        {"damaged middle", whole + "\n" + "###\n" + R"({"from":0,"messages":[{"text":"e"}]})" + "\n"},
        {"change first", R"({"from":0,"messages":[]})"
                         "\n" +
                             whole + "\n"},
        {"empty", ""},
        {"large number", whole + "\n" +
                             R"({"from":2,"messages":[{"text":"f","n":123456789012345678901234}]})"
                             "\n"},
    };
    for (const auto &[name, file] : files) {
        SCOPED_TRACE(name);
        // Stays empty when the full reader throws, so a quick answer for such a file may only be
        // empty too.
        QString full;
        try {
            full = chatSearchText(readChatFile(file).conversation["messages"]);
        } catch (const ChatFileError &) {
        }
        const std::optional<QString> quick = searchTextOfChatFile(file);
        // No quick answer is accepted here, as that leaves the file to the full reader.
        if (quick)
            EXPECT_EQ(*quick, full);
    }
    // The loop would also pass if the quick reading gave up on every file, so a plain whole file
    // must get a real answer.
    EXPECT_EQ(searchTextOfChatFile(whole + "\n"), QStringLiteral("a") + QChar(0) + "b");
}

}  // namespace
}  // namespace pelto
