// The figures kept per message answer as the functions reading the whole list do, after every kind
// of change a chat goes through, while a streamed chunk reads only the message it changed.

#include "features/chat/message_figures.h"

#include <gtest/gtest.h>

#include "agent/runtime/context_estimate.h"

namespace pelto {
namespace {

// A call that sets a list of one pending task. With `succeeded` false it carries a request but no
// output, which is how a failed call looks here.
ToolCall todosCall(const char *content, bool succeeded = true) {
    ToolCall call;
    call.request = Json{{"toolRequest",
                         {{"ref", "r"},
                          {"name", "updateTodos"},
                          {"input", {{"todos", Json::array({Json{{"content", content}, {"status", "pending"}}})}}}}}};
    if (succeeded)
        call.output = Json{{"total", 1}, {"completed", 0}};
    return call;
}

// A model reply with a fixed output of 10 tokens. `counted` is the provider's own context count;
// left out, the figures have to estimate this message from its weight.
ChatMessage reply(const QString &text, qint64 input, std::optional<qint64> counted = {}) {
    ChatMessage message(ChatRole::model, text);
    message.model = QStringLiteral("priced-model");
    message.usage = TokenUsage{input, 10, 0, 0};
    message.contextTokens = counted;
    return message;
}

// Takes the expected values from the functions that read a plain vector, so no figure is written
// down by hand. `figures` can't be const because usage() fills its price cache while answering.
void expectSameAsTheList(MessageFigures &figures, const MessageList &messages, const AiSettings *settings) {
    const std::vector<ChatMessage> plain = messages.toVector();
    EXPECT_EQ(figures.contextTokens(), runtime::contextTokensOf(plain));
    EXPECT_EQ(figures.contextWindow(), runtime::contextWindowOf(plain));
    EXPECT_EQ(figures.summarizable(), runtime::compactionBoundary(plain).has_value());
    EXPECT_EQ(figures.latestTodos(), tools::latestTodos(plain));
    EXPECT_EQ(figures.usage(settings), usageOf(plain, settings));
}

TEST(MessageFigures, AnswerAsTheWholeListDoesThroughEveryChangeAChatGoesThrough) {
    AiSettings settings;
    settings.modelPrices[QStringLiteral("priced-model")] = ModelPrice{3.0, 15.0, std::nullopt};
    AiSettings dearer = settings;
    dearer.modelPrices[QStringLiteral("priced-model")].input = 30.0;

    MessageFigures figures;
    MessageList messages;
    // No update() has run yet, so this covers the answers given from empty caches.
    expectSameAsTheList(figures, messages, &settings);
    const auto step = [&](const char *what, const AiSettings *pricing) {
        SCOPED_TRACE(what);
        figures.update(messages);
        expectSameAsTheList(figures, messages, pricing);
    };

    // Makes 140 messages, questions at even indexes and answers at odd ones. The last count is the
    // one of i = 63, at index 127 with 3150 tokens, so the context is 3150 plus an estimate of
    // messages 127 to 139.
    for (int i = 0; i < 70; ++i) {
        messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("question %1 漢字").arg(i)));
        ChatMessage answer = reply(QStringLiteral("answer %1").arg(i), 100 + i,
                                   i % 7 == 0 ? std::optional<qint64>(i * 50) : std::nullopt);
        // These two land at indexes 41 and 61, both past the cut to 40 messages further down, so
        // the figures must forget them there.
        if (i == 20)
            answer.toolCalls = {todosCall("Read the code")};
        if (i == 30)
            answer.contextWindow = 200000;
        messages.push_back(answer);
    }
    step("a long chat", &settings);

    ChatMessage streaming = reply(QStringLiteral("part"), 5);
    messages.push_back(streaming);
    step("a reply starts", &settings);
    // The estimate's sum already reaches into the kept messages, so a chunk takes the old
    // version's weight off and puts the new one's on.
    for (const char *chunk : {" and more", " and the end"}) {
        streaming.text += QString::fromUtf8(chunk);
        messages.set(messages.size() - 1, streaming);
        figures.update(messages);
        EXPECT_EQ(figures.lastRead(), 1u) << "a chunk reads the message it changed alone";
        expectSameAsTheList(figures, messages, &settings);
    }
    // The failed call stands last in the same reply, so taking simply the last call could give a
    // different list from the one the plain function finds.
    streaming.toolCalls = {todosCall("Later list"), todosCall("Failed list", false)};
    messages.set(messages.size() - 1, streaming);
    step("a reply sets a newer task list", &settings);

    // The messages stay the same through these three steps, so only the comparison of settings in
    // usage() can make the sums start over.
    step("the prices change", &dearer);
    step("the settings are loading", nullptr);
    step("the prices are back", &settings);

    // The summary sits on the last user message itself, so `lastUser` equals `lastSummary` and
    // nothing can be summarized until another user message follows.
    ChatMessage summarized(ChatRole::user, QStringLiteral("go on"));
    summarized.contextSummary =
        ContextSummary{QStringLiteral("All before."), TokenUsage{400, 50, 0, 0}, QStringLiteral("priced-model")};
    messages.push_back(summarized);
    step("a summary makes the last user message the start", &settings);
    messages.push_back(reply(QStringLiteral("after the summary"), 7));
    messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("and now?")));
    step("a user message after the summary can be summarized", &settings);

    // The sum started at the summary, index 141, which is now gone, so update() drops it. The last
    // count falls back to the one of i = 14, 700 tokens at index 29.
    messages = messages.first(40);
    step("an edit drops the messages after it", &settings);
    messages.push_back(reply(QStringLiteral("another version"), 3, 999));
    step("and a new version follows", &settings);

    // The same messages in a newly built list: equal content is not enough for a shared prefix, so
    // all 41 are read.
    messages = MessageList(messages.toVector());
    figures.update(messages);
    EXPECT_EQ(figures.lastRead(), messages.size()) << "a list that shares nothing is read whole";
    expectSameAsTheList(figures, messages, &settings);
    messages.clear();
    step("a chat with no messages", &settings);
}

TEST(MessageFigures, OpeningALongChatWeighsOnlyTheMessagesAfterTheLastCount) {
    MessageList messages;
    for (int i = 0; i < 1000; ++i) {
        messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("question %1").arg(i)));
        // With a count on each reply, the estimate has to reach back only to the last one, at
        // index 1999 of 2001 messages.
        messages.push_back(reply(QStringLiteral("answer %1").arg(i), 100, i * 40));
    }
    messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("one more")));
    MessageFigures figures;
    figures.update(messages);
    expectSameAsTheList(figures, messages, nullptr);
    EXPECT_EQ(figures.weighed(), 2u) << "the last counted reply and the question after it";

    ChatMessage streaming = reply(QStringLiteral("part"), 5);
    messages.push_back(streaming);
    figures.update(messages);
    streaming.text += QStringLiteral(" and more");
    messages.set(messages.size() - 1, streaming);
    // The first update weighed the reply as it arrived, the third message in all. This one takes
    // that weight off from the cache and weighs the new text, the fourth.
    figures.update(messages);
    expectSameAsTheList(figures, messages, nullptr);
    EXPECT_EQ(figures.weighed(), 4u) << "each version of the streamed reply once";

    // A summary after the last count moves the start past it: the estimate reads from the summary.
    ChatMessage summarized(ChatRole::user, QStringLiteral("go on"));
    summarized.contextSummary = ContextSummary{QStringLiteral("All before."), TokenUsage{}, std::nullopt};
    messages.push_back(summarized);
    figures.update(messages);
    expectSameAsTheList(figures, messages, nullptr);
    // Only the new message is weighed. The sum then moves its start from 1999 to 2002 by taking
    // off three weights it already has.
    EXPECT_EQ(figures.weighed(), 5u);
}

}  // namespace
}  // namespace pelto
