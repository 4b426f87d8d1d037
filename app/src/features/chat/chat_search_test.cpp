#include "features/chat/chat_search.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(snippet.has_value(), c.snippet.has_value());
        if (!snippet)
            continue;
        EXPECT_EQ(snippet->text, *c.snippet);
        EXPECT_EQ(snippet->text.mid(snippet->start, snippet->end - snippet->start), c.hit);
    }
}

TEST(ChatSearchTest, CutsNeverSplitASurrogatePair) {
    // Emoji are two UTF-16 units; every cut point lands on one of them somewhere in this sweep.
    const QString emoji = QStringLiteral("😀");
    for (int pad = 0; pad < 4; ++pad) {
        QString text = QString(pad, u'a');
        for (int i = 0; i < 40; ++i)
            text += emoji;
        text += QStringLiteral("needle");
        for (int i = 0; i < 80; ++i)
            text += emoji;
        const std::optional<SearchSnippet> snippet = snippetOf(text, searchPattern("needle"));
        ASSERT_TRUE(snippet);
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
    EXPECT_EQ(cjk->start, 4);
    EXPECT_FALSE(searchMessages(messages, searchPattern("kubernetes第二")));
}

TEST(ChatSearchTest, TextCacheStaysWithinItsBound) {
    SearchTextCache cache(10);
    cache.add("a", "1234");
    cache.add("b", "1234");
    EXPECT_EQ(cache.take("a"), "1234");  // now b is the least recently used
    cache.add("c", "1234");
    EXPECT_EQ(cache.total(), 8);
    EXPECT_EQ(cache.take("b"), std::nullopt);
    EXPECT_EQ(cache.take("a"), "1234");
    cache.add("huge", QString(11, u'x'));
    EXPECT_EQ(cache.take("huge"), std::nullopt);
    EXPECT_EQ(cache.total(), 8);
    cache.add("a", "12");
    EXPECT_EQ(cache.total(), 6);
    cache.remove("c");
    EXPECT_EQ(cache.total(), 2);
    EXPECT_EQ(cache.size(), 1);
}

}  // namespace
}  // namespace pelto
