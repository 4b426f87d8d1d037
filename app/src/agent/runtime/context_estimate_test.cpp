// Context size estimates and conversation titles: pure functions over records.
#include <gtest/gtest.h>

#include "agent/runtime/context_estimate.h"
#include "agent/runtime/conversation_title.h"
#include "agent/runtime/tool_output_clearing.h"

using namespace pelto;
using namespace pelto::runtime;

namespace {

ChatMessage userMessage(const QString &text) { return ChatMessage(ChatRole::user, text); }

// The attached summary makes this message a possible start of the sent context; a later message
// with a summary takes over from it.
ChatMessage summarized(const QString &text) {
    ChatMessage message = userMessage(text);
    message.contextSummary = ContextSummary{"earlier", std::nullopt, std::nullopt};
    return message;
}

// `name` matters because clearing goes by the tool: the same output under `editFile` is left alone
// further down. `cleared` marks an output that a request already replaces with the notice.
ToolCall readCall(const Json &output, bool cleared = false, const QString &name = QStringLiteral("readFile")) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", ""}, {"name", name}, {"input", Json::object()}}}};
    call.round = 0;
    call.output = output;
    call.outputCleared = cleared;
    return call;
}

}  // namespace

TEST(ContextEstimate, TokenLengthCountsDenseScriptsFourTimes) {
    struct Case {
        QString text;
        qint64 length;
    };
    // The expected lengths equal the UTF-16 length plus three for each dense character: two
    // Chinese characters give 2 + 6 = 8, and the emoji, one character in a surrogate pair, gives 2
    // + 3 = 5.
    for (const Case &c : {Case{"abc", 3}, Case{QString::fromUtf8("中文"), 8}, Case{QString::fromUtf8("😀"), 5},
                          Case{QString::fromUtf8("한"), 4}, Case{QString::fromUtf8("ＡＢ"), 8}, Case{"", 0}})
        EXPECT_EQ(tokenLength(c.text), c.length) << c.text.toStdString();
}

TEST(ContextEstimate, SentContextStartsAtTheLatestSummary) {
    const std::vector<ChatMessage> plain = {userMessage("a"), ChatMessage(ChatRole::model, "b")};
    EXPECT_EQ(contextStart(plain), 0);
    EXPECT_EQ(sentMessages(plain).size(), 2u);
    EXPECT_FALSE(compactionBoundary(plain));  // the only user message is the start itself

    // With summaries at 1 and 3 the later one wins, so one message is sent. That message is the
    // start itself and can't be the boundary; the model's "e" doesn't qualify either, and "f" at
    // index 5 does.
    std::vector<ChatMessage> messages = {userMessage("a"), summarized("b"), ChatMessage(ChatRole::model, "c"),
                                         summarized("d")};
    EXPECT_EQ(contextStart(messages), 3);
    EXPECT_EQ(sentMessages(messages).size(), 1u);
    EXPECT_FALSE(compactionBoundary(messages));
    messages.push_back(ChatMessage(ChatRole::model, "e"));
    messages.push_back(userMessage("f"));
    EXPECT_EQ(compactionBoundary(messages), 5);
}

TEST(ContextEstimate, EstimatesCountImagesPagesAndText) {
    EXPECT_EQ(estimateTokens({}), 0);

    ChatMessage image = userMessage("");
    // The text is empty, so the 1500 is purely the flat charge for one image.
    image.attachments = {Attachment("a.png", "image/png", "iVBORw0KGgo=")};
    EXPECT_EQ(estimateTokens({image}), 1500);

    ChatMessage text = userMessage("12345");  // 5 characters: 2 tokens
    text.attachments = {Attachment("notes.txt", "text/plain", "abc")};
    EXPECT_EQ(estimateTokens({text}), 2);

    // A cleared output brings no images, only its notice.
    ToolCall shot = readCall(Json{{"ok", true}, {"imageData", "data:image/png;base64,AA"}});
    // Adding 3 before the integer division rounds up, as the estimate does: 4 characters give 1
    // token and 5 give 2. The output is measured as JSON text, so its punctuation counts too.
    EXPECT_EQ(toolOutputTokens(shot), 1500 + (tokenLength(QString::fromUtf8(toJsonBytes(*shot.textOutput()))) + 3) / 4);
    shot.outputCleared = true;
    EXPECT_EQ(toolOutputTokens(shot),
              (tokenLength(QString::fromUtf8(toJsonBytes(Json(ToolCall::clearedOutputText)))) + 3) / 4);
    // A call that has no output yet costs nothing.
    EXPECT_EQ(toolOutputTokens(ToolCall{}), 0);
}

TEST(ContextEstimate, ProviderCountsCorrectTheEstimate) {
    std::vector<ChatMessage> messages;
    for (int i = 0; i < 5; ++i)
        messages.push_back(userMessage(QString(8, u'x')));  // 2 tokens each
    // Two counts are set to show that the later one replaces the earlier instead of adding to it.
    // The estimate on top includes the message that carries the count: messages 3 and 4 at 2
    // tokens each give the 4.
    messages[1].contextTokens = 1000;
    messages[3].contextTokens = 5000;
    EXPECT_EQ(contextTokensOf(messages), 5000 + 4);
    messages[3].contextWindow = 200000;
    EXPECT_EQ(contextWindowOf(messages), 200000);
    // Without a provider count the whole figure is the estimate, 8 characters over four.
    EXPECT_EQ(contextTokensOf(std::vector<ChatMessage>{messages[0]}), 2);
}

// A chat's shared list gives what its copy as a vector gives, a summary's start and counts included.
TEST(ContextEstimate, AChatsSharedListReadsAsItsVector) {
    std::vector<ChatMessage> messages;
    for (int i = 0; i < 70; ++i)  // more than two of the list's blocks
        messages.push_back(i % 2 ? ChatMessage(ChatRole::model, QString(8, u'y')) : userMessage(QString(12, u'x')));
    // Compares the two overloads on the same messages, so a change to one that is not made to the
    // other fails here.
    const auto same = [](const std::vector<ChatMessage> &vector) {
        const MessageList list(vector);
        EXPECT_EQ(compactionBoundary(list), compactionBoundary(vector));
        EXPECT_EQ(contextTokensOf(list), contextTokensOf(vector));
        EXPECT_EQ(contextWindowOf(list), contextWindowOf(vector));
    };
    same(messages);
    // Index 40 is even and so a user message; the sent context now starts there.
    messages[40].contextSummary = ContextSummary{};
    messages[37].contextTokens = 9000;  // before the summary: not counted
    messages[51].contextTokens = 3000;
    messages[51].contextWindow = 100000;
    same(messages);
    // The count at 51 is followed by the estimate of messages 51 to 69: nine user messages of 12
    // characters at 3 tokens and ten model messages of 8 characters at 2, so 3000 + 27 + 20 =
    // 3047.
    EXPECT_EQ(contextTokensOf(MessageList(messages)), 3000 + 9 * 3 + 10 * 2);
    // An empty chat must give equal answers too, without reading a first or last message.
    same({});
}

TEST(ToolOutputClearing, ThresholdAndTheCallsWorthClearing) {
    // The threshold is 60 percent of the compaction size, but a size of 0 gives 60000 and not 0.
    EXPECT_EQ(toolOutputClearThreshold(0), 60000);
    EXPECT_EQ(toolOutputClearThreshold(100001), 60001);  // 60000.6 rounds up
    EXPECT_EQ(toolOutputClearThreshold(100000), 60000);

    ChatMessage reply(ChatRole::model, QString());
    // 24000 characters come to about 6000 tokens, so size is no reason to skip a call that uses
    // this output.
    const Json big = Json{{"content", QString(24000, u'x')}};
    reply.toolCalls = {readCall(big),
                       readCall(big, true),
                       readCall(Json{{"error", "missing"}}),
                       readCall(Json{{"declined", true}, {"error", "no"}}),
                       readCall(big, false, "editFile"),
                       readCall(big, false, "mcp__github__search")};
    for (int i = 0; i < 6; ++i)
        reply.toolCalls.push_back(readCall(big));
    // Each pair is the call's index, then the message's. Calls 1 to 4 are passed over as already
    // cleared, failed, declined and an edit; the six appended last, 6 to 11, stay although they
    // are just as big. That leaves calls 0 and 5.
    EXPECT_EQ(toolOutputsToClear({userMessage("q"), reply}), (std::vector<CallPosition>{{0, 1}, {5, 1}}));
    // One big output alone saves too little.
    reply.toolCalls.erase(reply.toolCalls.begin() + 5);
    EXPECT_TRUE(toolOutputsToClear({reply}).empty());
}

TEST(ConversationTitle, CleaningTheModelsReply) {
    struct Case {
        QString reply;
        std::optional<QString> title;
    };
    const QString sixty = QString(60, u'a');
    // The last two cases have 61 characters and keep 59 before the ellipsis. In the first of them
    // the 59th is a space, which is dropped, so 58 letters remain.
    for (const Case &c : {
             Case{"## Title: **Fix the login bug**.", "Fix the login bug"},
             Case{"**Title:** Fix it", "Fix it"},
             Case{QString::fromUtf8("「修复登录问题」"), QString::fromUtf8("修复登录问题")},
             Case{"\"Plan the [release](https://x.org) notes\"", "Plan the release notes"},
             Case{"Use `grep` *wisely* in a*b*c", "Use grep wisely in a*b*c"},
             Case{"First line\nSecond line", "First line"},
             Case{"", std::nullopt},
             Case{"\"''\"", std::nullopt},
             Case{sixty, sixty},
             Case{QString(58, u'a') + " bc", QString(58, u'a') + QString::fromUtf8("…")},
             Case{QString(61, u'b'), QString(59, u'b') + QString::fromUtf8("…")},
         })
        EXPECT_EQ(cleanTitle(c.reply), c.title) << c.reply.toStdString();
}

TEST(ConversationTitle, PromptCutsLongTextsAndOptionsLimitTheAnthropicFamily) {
    // One unit over the limit is enough to cut: 2001 becomes 2000 and an ellipsis, while the short
    // answer is quoted whole.
    const QString prompt = conversationTitlePrompt(QString(2001, u'u'), "short");
    EXPECT_TRUE(prompt.contains("\n\n<user>\n" + QString(2000, u'u') + QString::fromUtf8("…") + "\n</user>"));
    EXPECT_TRUE(prompt.endsWith("<assistant>\nshort\n</assistant>"));
    EXPECT_EQ(titleModelConfig(AiProvider::bedrock), Json({{"maxOutputTokens", 64}}));
    EXPECT_FALSE(titleModelConfig(AiProvider::openAI));
}
