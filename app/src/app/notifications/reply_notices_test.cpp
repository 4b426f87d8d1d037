// Which notices a change of the chat state calls for, and how a reply's text is cut for one.
#include "app/notifications/reply_notices.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

ConversationPtr chatOf(const QString &id, std::optional<QString> error = std::nullopt) {
    Conversation chat;
    chat.id = id;
    chat.error = std::move(error);
    return std::make_shared<const Conversation>(std::move(chat));
}

// Chat a ended plainly, b ended with an error, c ended with a message queued, d is still writing
// and was already waiting before, and e is new and waits at once. That leaves e's approval first,
// then a and b. Comparing a state with itself must give nothing, since only changes count.
TEST(ReplyNotices, FollowTheChangeFromOneStateToTheNext) {
    ChatState before;
    before.conversations = {chatOf("a"), chatOf("b"), chatOf("c"), chatOf("d")};
    before.generatingIds = {"a", "b", "c", "d"};
    before.awaitingApprovalIds = {"d"};
    ChatState after = before;
    after.conversations = {chatOf("a"), chatOf("b", QStringLiteral("Overloaded")), chatOf("c"), chatOf("d"),
                           chatOf("e")};
    after.generatingIds = {"d", "e"};
    after.awaitingApprovalIds = {"d", "e"};
    after.queuedMessages = after.queuedMessages.with("c", QueuedMessage{});
    const std::vector<ReplyNotice> expected = {
        {"e", ReplyNoticeKind::awaitingApproval},
        {"a", ReplyNoticeKind::finished},
        {"b", ReplyNoticeKind::failed},
    };
    EXPECT_EQ(replyNotices(before, after), expected) << "c has a queued message and d is still writing";
    EXPECT_TRUE(replyNotices(after, after).empty());
}

TEST(ReplyNotices, PreviewsTheLastReplyInAtMost140Graphemes) {
    // A family emoji is one grapheme of several code points.
    const QString grapheme = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        QString text;
        ChatRole role;
        std::optional<QString> preview;
    };
    // The x cases sit on both sides of the limit: 140 pass whole, 141 become 139 and the ellipsis,
    // which is 140 again. The emoji cases repeat this with eight UTF-16 units to a grapheme, so a
    // cut by QString length would fail them.
    const std::vector<Case> cases = {
        {QString(140, u'x'), ChatRole::model, QString(140, u'x')},
        {QString(141, u'x'), ChatRole::model, QString(139, u'x') + QStringLiteral("…")},
        {grapheme.repeated(141), ChatRole::model, grapheme.repeated(139) + QStringLiteral("…")},
        {grapheme.repeated(140), ChatRole::model, grapheme.repeated(140)},
        {QStringLiteral("  Done.\n\n  All   of it.\t"), ChatRole::model, QStringLiteral("Done. All of it.")},
        {QStringLiteral(" \n "), ChatRole::model, std::nullopt},
        {QStringLiteral("A question"), ChatRole::user, std::nullopt},
    };
    for (const Case &test : cases) {
        Conversation chat;
        chat.messages = MessageList({ChatMessage(test.role, test.text)});
        EXPECT_EQ(replyPreview(chat), test.preview) << test.text.left(20).toStdString();
    }
    // With no messages the preview must return before it asks for the last one.
    EXPECT_FALSE(replyPreview(Conversation{}));
}

TEST(ReplyNotices, NumbersChatsStablyIn31Bits) {
    EXPECT_EQ(chatNotificationId("chat-1"), chatNotificationId("chat-1"));
    EXPECT_NE(chatNotificationId("chat-1"), chatNotificationId("chat-2"));
    // A long id wraps the 32-bit product many times; the result must still not be negative.
    EXPECT_GE(chatNotificationId(QString(500, u'z')), 0);
}

}  // namespace
}  // namespace pelto
