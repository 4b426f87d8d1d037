/*
 * Checks what a ChatState answers about itself and how its values change. Each state test fills
 * the fields by hand with one-message chats, then asks for the selection, the busy and running
 * flags, or equality with a copy. The last test runs queueAfter over a table of cases. No store
 * takes part, so each expectation follows from the fields set above it.
 */
#include "features/chat/chat_state.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

// The id also ends the message text, so a test can tell whose messages it got: chat("a") holds "hi
// a". The message is there even when `loaded` is false; only the flag marks such a chat as unread.
ConversationPtr chat(const QString &id, bool loaded = true, std::optional<QString> folder = std::nullopt) {
    Conversation c;
    c.id = id;
    c.title = id;
    c.messages = {ChatMessage(ChatRole::user, QStringLiteral("hi ") + id)};
    c.messagesLoaded = loaded;
    c.workingDirectory = std::move(folder);
    return std::make_shared<const Conversation>(std::move(c));
}

TEST(ChatStateTest, QueriesFollowTheSelection) {
    ChatState state;
    state.conversations = {chat("a", true, "/a"), chat("b", false)};
    state.draftWorkingDirectory = "/draft";
    EXPECT_EQ(state.selected(), nullptr);
    EXPECT_TRUE(state.messages().empty());
    EXPECT_EQ(state.workingDirectory(), "/draft");

    state.selectedId = "a";
    EXPECT_EQ(state.selected(), state.conversations[0]);
    ASSERT_EQ(state.messages().size(), 1u);
    EXPECT_EQ(state.messages()[0].text, "hi a");
    EXPECT_EQ(state.workingDirectory(), "/a");

    // A selection that matches no chat is neither the draft nor a chat.
    state.selectedId = "gone";
    EXPECT_EQ(state.selected(), nullptr);
    EXPECT_TRUE(state.messages().empty());
    EXPECT_EQ(state.workingDirectory(), std::nullopt);
}

TEST(ChatStateTest, BusyAndRunningDifferForUnreadChatsAndApprovals) {
    ChatState state;
    state.conversations = {chat("loaded"), chat("unread", false)};
    // Waiting for an approval counts as running but not as busy.
    state.awaitingApprovalIds = {"loaded"};
    EXPECT_TRUE(state.isRunning("loaded"));
    EXPECT_FALSE(state.isBusy("loaded"));
    // Unread messages alone make a chat busy, though nothing runs in it.
    EXPECT_TRUE(state.isBusy("unread"));
    EXPECT_FALSE(state.isRunning("unread"));
    EXPECT_FALSE(state.isBusy("nobody"));
    EXPECT_FALSE(state.isBusy(std::nullopt));
    state.compactingIds = state.compactingIds.with("loaded");
    EXPECT_TRUE(state.isBusy("loaded"));
    state.selectedId = "loaded";
    // The selected chat is compacting and awaiting approval here, and neither counts as
    // generating.
    EXPECT_FALSE(state.isGenerating());
    state.generatingIds = state.generatingIds.with("loaded");
    EXPECT_TRUE(state.isGenerating());
}

TEST(ChatStateTest, ChangesLeaveEarlierSnapshotsAlone) {
    ChatState before;
    before.generatingIds = {"a", "b"};
    before.retrying = before.retrying.with("a", 2);
    ChatState after = before;
    // with() and without() return a changed copy, so the result has to be assigned back. Adding
    // "b" again neither repeats nor moves it: {a, b} becomes {b}, then {b, c}, and stays so.
    after.generatingIds = after.generatingIds.without("a").with("c").with("b");
    // A key already present gets the new value, and removing an absent key changes nothing.
    after.retrying = after.retrying.with("a", 3).without("x");
    EXPECT_EQ(std::vector<QString>(before.generatingIds.begin(), before.generatingIds.end()),
              (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(std::vector<QString>(after.generatingIds.begin(), after.generatingIds.end()),
              (std::vector<QString>{"b", "c"}));
    EXPECT_EQ(*before.retrying.find("a"), 2);
    EXPECT_EQ(*after.retrying.find("a"), 3);
    EXPECT_FALSE(before == after);
    ChatState copy = before;
    EXPECT_TRUE(copy == before);
    copy.error = std::make_shared<const AppError>(QStringLiteral("x"));
    ChatState again = copy;
    // Same text but a separate object: the two states differ in this pointer alone.
    again.error = std::make_shared<const AppError>(QStringLiteral("x"));
    EXPECT_FALSE(copy == again) << "a new error is a new value";
}

TEST(ChatStateTest, QueueAfterMergesTextsAndAttachments) {
    const Attachment a("a.txt", "text/plain", "A");
    const Attachment b("b.txt", "text/plain", "B");
    struct Case {
        const char *name;
        std::optional<QueuedMessage> existing;
        QString text;
        std::vector<Attachment> attachments;
        QueuedMessage expected;
    };
    // The blank line goes in only between two texts that both hold something. Attachments are
    // joined with the queued ones first.
    const std::vector<Case> cases = {
        {"nothing queued, empty text", std::nullopt, "", {a}, {{a}, ""}},
        {"empty text after a queued one", QueuedMessage{{a}, "first"}, "", {b}, {{a, b}, "first"}},
        {"two texts", QueuedMessage{{}, "first"}, "second", {}, {{}, "first\n\nsecond"}},
        {"text after an empty one", QueuedMessage{{a}, ""}, "second", {}, {{a}, "second"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queueAfter(c.existing, c.text, c.attachments), c.expected);
    }
}

}  // namespace
}  // namespace pelto
