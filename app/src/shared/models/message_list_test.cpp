/*
 * Checks `MessageList` against a plain vector holding the same messages, and checks what copies
 * share. `listOf` and `vectorOf` build both sides from `numbered`, so any difference comes from
 * the list itself. The first test runs each change on both and compares after nearly every step,
 * the second changes copies and looks back at the original, and the third compares lists that were
 * built separately.
 */
#include "shared/models/message_list.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

ChatMessage numbered(std::size_t n) {
    // The text is the index, so a misplaced message shows up in a comparison: 0 is a user's "0", 1
    // a model's "1".
    return ChatMessage(n % 2 ? ChatRole::model : ChatRole::user, QString::number(n));
}

// Lengths around the block size, where the last block moves in and out of the shared blocks.
const std::size_t kLengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 100};

MessageList listOf(std::size_t count) {
    MessageList list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(numbered(i));
    return list;
}

std::vector<ChatMessage> vectorOf(std::size_t count) {
    std::vector<ChatMessage> messages;
    for (std::size_t i = 0; i < count; ++i)
        messages.push_back(numbered(i));
    return messages;
}

TEST(MessageList, ReadsAndChangesLikeAVectorAtEveryLength) {
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        MessageList list = listOf(length);
        std::vector<ChatMessage> model = vectorOf(length);
        EXPECT_EQ(list, model);
        EXPECT_EQ(list.toVector(), model);
        EXPECT_EQ(std::distance(list.begin(), list.end()), std::ptrdiff_t(length));
        // Cuts run from 0 up to the whole length, so a prefix may end before, on or after a block
        // edge.
        for (const std::size_t cut : kLengths) {
            if (cut > length)
                continue;
            EXPECT_EQ(list.first(cut), std::vector<ChatMessage>(model.begin(), model.begin() + qsizetype(cut)));
        }
        if (length == 0)
            continue;
        // At length 1 the middle is also the last message, so the next change overwrites its text
        // on both sides.
        list.set(length / 2, ChatMessage(ChatRole::user, QStringLiteral("middle")));
        model[length / 2] = ChatMessage(ChatRole::user, QStringLiteral("middle"));
        list.back().text = QStringLiteral("last");
        model.back().text = QStringLiteral("last");
        EXPECT_EQ(list, model);
        list.pop_back();
        model.pop_back();
        EXPECT_EQ(list, model);
        list.push_back(numbered(7));
        model.push_back(numbered(7));
        EXPECT_EQ(list, model);
        // Keeps the first third and puts two messages after it: length 100 keeps 33 and ends with
        // 35, while length 1 keeps none and ends with 2.
        list = list.replacingFrom(length / 3, {numbered(1), numbered(2)});
        model.resize(length / 3);
        model.push_back(numbered(1));
        model.push_back(numbered(2));
        EXPECT_EQ(list, model);
    }
}

TEST(MessageList, ACopySharesItsMessagesAndAChangeLeavesTheOriginalAsItWas) {
    for (const std::size_t length : kLengths) {
        if (length == 0)
            continue;
        SCOPED_TRACE(length);
        const MessageList original = listOf(length);
        MessageList copy = original;
        EXPECT_EQ(copy.sharedPrefix(original), length);

        copy.set(length - 1, ChatMessage(ChatRole::model, QStringLiteral("streamed")));
        // Only the last message differs, so the shared run stops just before it; at length 1 that
        // leaves 0.
        EXPECT_EQ(copy.sharedPrefix(original), length - 1);
        EXPECT_FALSE(copy.sameAt(length - 1, original));
        EXPECT_EQ(original.back().text, QString::number(length - 1));

        MessageList edited = original;
        edited[0].text = QStringLiteral("edited");
        EXPECT_EQ(original.front().text, QStringLiteral("0"));
        EXPECT_EQ(edited.sharedPrefix(original), 0u);
        // `sharedPrefix` is 0 once message 0 differs, yet each later message must still be the
        // shared one, neighbours of the edited message included.
        for (std::size_t i = 1; i < length; ++i)
            EXPECT_TRUE(edited.sameAt(i, original)) << i;

        MessageList grown = original;
        grown.push_back(numbered(length));
        EXPECT_EQ(grown.sharedPrefix(original), length);
        EXPECT_EQ(original.size(), length);
    }
}

TEST(MessageList, EqualMessagesCompareEqualWhetherOrNotTheyAreShared) {
    EXPECT_EQ(listOf(40), listOf(40));
    MessageList other = listOf(40);
    // The change is in the last of the 40 messages, so a comparison that stops early would miss
    // it.
    other[39].text = QStringLiteral("x");
    EXPECT_NE(other, listOf(40));
    // The first 40 messages agree here, so only the length tells the lists apart.
    EXPECT_NE(listOf(40), listOf(41));
}

}  // namespace
