// Compaction against a loopback server speaking the Anthropic Messages stream, the transcript the
// model is shown, clearing old tool outputs and the context breakdown.
#include <gtest/gtest.h>

#include "agent/llm/chat_http_client.h"
#include "agent/llm/model_test_support.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/compaction.h"
#include "agent/runtime/context_breakdown.h"
#include "agent/runtime/context_estimate.h"
#include "agent/runtime/tool_output_clearing.h"
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::runtime;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// An index in these tests is a position in the message list, and the role set here decides where a
// boundary can fall, since a boundary must be a user message.
ChatMessage userMessage(const QString &text) { return ChatMessage(ChatRole::user, text); }
ChatMessage reply(const QString &text) { return ChatMessage(ChatRole::model, text); }

// Builds a finished call. The input is empty because the tests vary just the tool's name and its
// output, which together decide whether the output can be cleared and how much that saves.
ToolCall callOf(const QString &name, const Json &output) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", ""}, {"name", name}, {"input", Json::object()}}}};
    call.round = 0;
    call.output = output;
    return call;
}

// An output the estimate counts as about `tokens` tokens.
Json outputOf(qint64 tokens) { return Json{{"content", QString(int(tokens * 4 - 16), u'x')}}; }

// Measures the saving with the same estimator the code under test builds on, once with the output
// shown and once with the flag set on a copy. The expected figures thus include whatever text
// still stands in for a cleared output, instead of assuming it costs nothing.
qint64 savingOf(const ToolCall &call) {
    ToolCall cleared = call;
    cleared.outputCleared = true;
    return toolOutputTokens(call) - toolOutputTokens(cleared);
}

// Writes one server-sent event. The event name is taken from the data's own type, so the two
// cannot disagree, and the blank line at the end is what tells the reader that the event is
// complete. The data must hold a string under "type".
QByteArray eventOf(const Json &data) {
    return "event: " + QByteArray::fromStdString(data["type"].get<std::string>()) + "\ndata: " + toJsonBytes(data) +
           "\n\n";
}

// A Messages stream whose one text block is `text`, ending for `stopReason`.
ScriptedResponse anthropicAnswer(const QString &text, const char *stopReason = "end_turn") {
    // The usage is split over two events as in a real stream: the start reports 1200 fresh and 300
    // cached input tokens, and the later delta reports the final 80 output tokens in place of the
    // initial 1. A reader that took just the first event would report 1 output token.
    return ScriptedResponse::sse({
        eventOf({{"type", "message_start"},
                 {"message",
                  {{"id", "msg_1"},
                   {"type", "message"},
                   {"role", "assistant"},
                   {"content", Json::array()},
                   {"usage", {{"input_tokens", 1200}, {"output_tokens", 1}, {"cache_read_input_tokens", 300}}}}}}),
        eventOf({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}),
        eventOf({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}),
        eventOf({{"type", "content_block_stop"}, {"index", 0}}),
        eventOf(
            {{"type", "message_delta"}, {"delta", {{"stop_reason", stopReason}}}, {"usage", {{"output_tokens", 80}}}}),
        eventOf({{"type", "message_stop"}}),
    });
}

// One server, request chain and settings per test, so queued answers and recorded requests do not
// mix between cases. The server is declared first because the framework is built from its address,
// and it is therefore destroyed last.
struct Summarizer {
    LoopbackHttpServer server;
    std::shared_ptr<genkit::Genkit> framework;
    AiSettings settings;

    Summarizer() {
        llm::ApiKeys keys;
        keys.set(AiProvider::anthropic, "sk-test");
        // The app's own request chain, which reads the prompt-cache figures of the answer.
        framework = llm::buildGenkit(keys, {{AiProvider::anthropic, server.baseUrl()}},
                                     llm::chatHttpClient([] { return false; }));
        // The provider must be the one the key and the server address were registered for, and the
        // model name is what a finished summary is expected to carry.
        settings.provider = AiProvider::anthropic;
        settings.models[AiProvider::anthropic] = "claude-test";
    }

    // Waits for the whole task, so the server's request list can be read as soon as this returns.
    // An empty result means there was nothing to summarize; a failed task has to be tested through
    // failureWithin instead.
    std::optional<BoundarySummary> run(const std::vector<ChatMessage> &messages) {
        return runTask(summarizeBeforeLastQuestion(messages, framework, std::make_shared<llm::CancelToken>(),
                                                   llm::modelRefFor(settings.provider, settings.model()), settings));
    }

    // The one user message the model was sent.
    QString sentPrompt() const {
        // Reads the latest request, so at least one must have been sent before this is called.
        const Json body = Json::parse(server.requests().last().body.toStdString());
        return body["messages"][0]["content"][0]["text"].get<QString>();
    }
};

// The last question sits at index 2 with one question and one answered reply before it, so the
// expected boundary is 2 and messages 0 and 1 are what gets summarized. The tool call is there to
// show that calls reach the transcript too.
std::vector<ChatMessage> conversation() {
    ChatMessage answer = reply("Renamed it.");
    answer.toolCalls = {callOf("readFile", Json{{"content", "int main();"}})};
    return {userMessage("Rename main in app.cpp"), answer, userMessage("Now add a test")};
}

}  // namespace

TEST(Compaction, SummarizesTheMessagesBeforeTheLastQuestionThroughTheModel) {
    Summarizer summarizer;
    // The answer has spaces before it and a newline after it, which the stored notes must not
    // keep.
    summarizer.server.enqueue(anthropicAnswer("  ## Task\nRename main; next: add a test.\n"));
    const std::vector<ChatMessage> messages = conversation();
    const std::optional<BoundarySummary> result = summarizer.run(messages);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->boundary, 2);
    EXPECT_EQ(result->summary.text, "## Task\nRename main; next: add a test.");
    EXPECT_EQ(result->summary.model, "claude-test");
    ASSERT_TRUE(result->summary.usage);
    EXPECT_EQ(result->summary.usage->input, 1500);  // the cache read counts as input
    EXPECT_EQ(result->summary.usage->output, 80);

    // The wire request is checked as well as the result, since a wrong output limit or a missing
    // part of the transcript would still give a well-formed summary from a scripted answer.
    const Json body = Json::parse(summarizer.server.requests().last().body.toStdString());
    EXPECT_EQ(body["max_tokens"], 32000) << "the long-output limit";
    EXPECT_EQ(body["messages"].size(), 1u);
    const QString prompt = summarizer.sentPrompt();
    EXPECT_TRUE(prompt.startsWith(summaryInstructions() + "\n\n<transcript>\nUser: Rename main in app.cpp\n"));
    EXPECT_TRUE(prompt.endsWith("\n</transcript>"));
    // The reply is compared with the same description and cut length the transcript is meant to
    // use, and the closing tag right after it proves that nothing follows the reply.
    EXPECT_TRUE(prompt.contains("\n\nAssistant: " + messages[1].textWithCallsDescribed(kLongestTranscriptOutput) +
                                "\n</transcript>"));
    EXPECT_FALSE(prompt.contains("Now add a test")) << "the question itself stays outside the summary";

    // The summary goes onto a copy: the new list carries it at index 2 while the old one stays
    // without it. Sending then starts at index 2, so of three messages one is left.
    const std::vector<ChatMessage> compacted = withContextSummary(messages, result->boundary, result->summary);
    EXPECT_EQ(compacted[2].contextSummary, result->summary);
    EXPECT_FALSE(messages[2].contextSummary);
    EXPECT_EQ(sentMessages(compacted).size(), 1u);
}

TEST(Compaction, AnEarlierSummaryIsCarriedIntoTheNextOne) {
    Summarizer summarizer;
    summarizer.server.enqueue(anthropicAnswer("Newer notes"));
    std::vector<ChatMessage> messages = conversation();
    // With notes on message 2 and a new question at 4, the next summary covers messages 2 and 3.
    // Messages 0 and 1 are represented by the older notes alone, which is why those notes must be
    // in the transcript: left out, the earliest part of the chat would be lost.
    messages[2].contextSummary = ContextSummary{"Older notes", std::nullopt, std::nullopt};
    messages.push_back(reply("Added."));
    messages.push_back(userMessage("Run it"));
    const std::optional<BoundarySummary> result = summarizer.run(messages);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->boundary, 4);
    EXPECT_TRUE(summarizer.sentPrompt().contains(
        "<transcript>\n<earlier_summary>\nOlder notes\n</earlier_summary>\n\nUser: Now add a test\n\nAssistant: "
        "Added.\n</transcript>"));
}

TEST(Compaction, NothingToSummarizeSendsNothing) {
    Summarizer summarizer;
    // Here the last question, at index 2, already carries notes. The context starts at that same
    // message, so nothing lies between the start and the question, even though a reply follows it.
    std::vector<ChatMessage> summarized = conversation();
    summarized[2].contextSummary = ContextSummary{"notes", std::nullopt, std::nullopt};
    summarized.push_back(reply("Done."));
    // The three lists cover a question at index 0 with nothing before it, a question already
    // summarized, and no messages at all. No answer is queued, and the empty request list shows
    // that the decision is made before the model is contacted.
    for (const std::vector<ChatMessage> &messages :
         {std::vector<ChatMessage>{userMessage("Only question"), reply("a")}, summarized, std::vector<ChatMessage>{}})
        EXPECT_FALSE(summarizer.run(messages));
    EXPECT_TRUE(summarizer.server.requests().isEmpty());
}

TEST(Compaction, UnusableAnswersRaiseAndStoreNothing) {
    struct Case {
        ScriptedResponse answer;
        QString error;
    };
    // The first answer has text but stopped at the output limit, so its notes may lack the next
    // step. The second is whitespace, which becomes empty once trimmed, so the emptiness test has
    // to come after trimming.
    const Case cases[] = {
        {anthropicAnswer("Notes that ran o", "max_tokens"),
         "The summary was cut off at the model's output limit, so the conversation was kept as it is."},
        {anthropicAnswer(" \n "), "The model returned an empty summary."},
    };
    for (const Case &c : cases) {
        Summarizer summarizer;
        summarizer.server.enqueue(c.answer);
        const std::exception_ptr failure = llm::test_support::failureWithin(
            summarizeBeforeLastQuestion(conversation(), summarizer.framework, std::make_shared<llm::CancelToken>(),
                                        llm::modelRefFor(AiProvider::anthropic, "claude-test"), summarizer.settings));
        // The type is checked before the message because the optional is empty for any other
        // failure. Wrapping the same failure in CompactionError must keep the sentence unchanged,
        // as the screen adds its own opening words.
        const std::optional<SummaryError> error = llm::test_support::as<SummaryError>(failure);
        ASSERT_TRUE(error) << c.error.toStdString();
        EXPECT_EQ(error->message(), c.error);
        EXPECT_EQ(CompactionError(failure).message(), c.error);
    }

    // A failure from the provider must reach the caller as well, rather than turn into an empty
    // result that would read as nothing to summarize. Its exact type is left open here.
    Summarizer refused;
    refused.server.enqueue(
        ScriptedResponse::json(R"({"type":"error","error":{"type":"api_error","message":"down"}})", 500));
    EXPECT_TRUE(llm::test_support::failureWithin(
        summarizeBeforeLastQuestion(conversation(), refused.framework, std::make_shared<llm::CancelToken>(),
                                    llm::modelRefFor(AiProvider::anthropic, "claude-test"), refused.settings)));
}

TEST(Compaction, TranscriptShowsPromptsAttachmentsAndCutsLongTexts) {
    ChatMessage question = userMessage("Look at these");
    question.skillPrompt = "Follow the review skill.";
    // One attachment of each kind: the image and the PDF appear by name, without their data, while
    // the text file is written out. Its 5000 characters are cut at 4000, which leaves the 1000
    // named in the note.
    question.attachments = {Attachment("shot.png", "image/png", "AAAA"),
                            Attachment("spec.pdf", "application/pdf", "JVBE"),
                            Attachment("notes.txt", "text/plain", QString(5000, u'n'))};
    ChatMessage answer = reply("Read it.");
    // The output is 3000 characters, above the 2000 limit for tool outputs but below the 4000
    // limit for attachments, so using the wrong limit would leave it whole and fail the test.
    answer.toolCalls = {callOf("readFile", Json{{"content", QString(3000, u'r')}})};

    const QString transcript = summaryTranscript({question, answer});
    EXPECT_TRUE(transcript.startsWith(
        "User: Look at these\n<hidden_instructions>\nFollow the review skill.\n"
        "</hidden_instructions>\n[Attached image shot.png]\n[Attached PDF spec.pdf]\n"
        "<file name=\"notes.txt\">\n" +
        QString(4000, u'n') + QString::fromUtf8("… (1000 more characters)") + "\n</file>\n\nAssistant: "));
    EXPECT_TRUE(transcript.contains("Assistant: " + answer.textWithCallsDescribed(kLongestTranscriptOutput)));
    EXPECT_FALSE(transcript.contains(QString(2001, u'r'))) << "tool outputs are cut to 2000 characters";
    EXPECT_FALSE(transcript.endsWith(u'\n'));

    // A cut that would fall inside a character leaves the whole character out.
    ChatMessage emoji = userMessage("Go");
    // The emoji takes two UTF-16 units, so the text is 3999 + 2 + 1 = 4002 units long and a cut at
    // 4000 would split the pair. The cut moves back to 3999, and the note counts the 3 units left
    // out.
    emoji.skillPrompt = QString(3999, u'p') + QString::fromUtf8("\xF0\x9F\x98\x80") + "x";
    EXPECT_TRUE(
        summaryTranscript({emoji}).contains("\n" + QString(3999, u'p') + QString::fromUtf8("… (3 more characters)\n")));
}

TEST(ToolOutputClearing, ClearsOnlyWhenTheOlderOutputsSaveEnough) {
    struct Case {
        int outputs;
        size_t cleared;
    };
    // The newest six always stay; seven leave one of about 3000 tokens, too little to be worth it.
    for (const Case &c : {Case{6, 0}, Case{7, 0}, Case{9, 0}, Case{10, 4}, Case{12, 6}}) {
        ChatMessage answer = reply(QString());
        for (int i = 0; i < c.outputs; ++i)
            answer.toolCalls.push_back(callOf(i % 2 ? "grep" : "runTerminalCommand", outputOf(3000)));
        // Nine outputs leave three older ones, about 9000 tokens, and nothing is cleared; ten
        // leave four, about 12000, and all four are. The minimum saving lies between those two
        // sums.
        const std::vector<CallPosition> picks = toolOutputsToClear({userMessage("q"), answer});
        // The size has to match before the picks are compared. They are expected oldest first,
        // each as the call's index within its message followed by the message's index, here 1.
        ASSERT_EQ(picks.size(), c.cleared) << c.outputs;
        for (size_t i = 0; i < picks.size(); ++i)
            EXPECT_EQ(picks[i], (CallPosition{i, 1}));
    }

    // Failed, declined and changing calls keep their outputs even when old.
    ChatMessage answer = reply(QString());
    // These four outputs come to about 60000 tokens, so they would be well worth clearing by size.
    // The six reads added after them take up the places of the newest outputs, which leaves the
    // kind of call as the reason nothing is picked.
    answer.toolCalls = {callOf("readFile", Json{{"error", "missing"}, {"content", QString(40000, u'x')}}),
                        callOf("grep", Json{{"declined", true}, {"content", QString(40000, u'x')}}),
                        callOf("editFile", outputOf(20000)), callOf("writeFile", outputOf(20000))};
    for (int i = 0; i < 6; ++i)
        answer.toolCalls.push_back(callOf("readFile", outputOf(20000)));
    EXPECT_TRUE(toolOutputsToClear({answer}).empty());
}

TEST(ToolOutputClearing, ClearingLowersEveryLaterMeasurementBySavingsSoFar) {
    std::vector<ChatMessage> messages(8, reply(QString()));
    messages[0] = userMessage("q");
    // Measurements sit before, between and after the two messages that lose outputs. Message 2
    // comes before both and keeps its figure, message 4 loses the first saving, and messages 6 and
    // 7 lose both.
    messages[3].toolCalls = {callOf("readFile", outputOf(7000)), callOf("grep", outputOf(5000))};
    messages[5].toolCalls = {callOf("glob", outputOf(5000)), callOf("grep", outputOf(100))};
    messages[2].contextTokens = 50000;
    messages[4].contextTokens = 60000;
    messages[7].contextTokens = 70000;
    // The savings before this message are about 17000 tokens, far more than its 3000, so a plain
    // subtraction would go negative.
    messages[6].contextTokens = 3000;
    const qint64 first = savingOf(messages[3].toolCalls[0]) + savingOf(messages[3].toolCalls[1]);
    const qint64 second = savingOf(messages[5].toolCalls[0]);

    const std::vector<ChatMessage> cleared = clearToolOutputs(messages, {{0, 3}, {1, 3}, {0, 5}});
    EXPECT_EQ(cleared[2].contextTokens, 50000);
    EXPECT_EQ(cleared[4].contextTokens, 60000 - first);
    EXPECT_EQ(cleared[7].contextTokens, 70000 - first - second);
    EXPECT_EQ(cleared[6].contextTokens, 0) << "never below 0";
    EXPECT_TRUE(cleared[3].toolCalls[0].outputCleared && cleared[3].toolCalls[1].outputCleared);
    EXPECT_TRUE(cleared[5].toolCalls[0].outputCleared);
    EXPECT_FALSE(cleared[5].toolCalls[1].outputCleared);
    EXPECT_FALSE(messages[3].toolCalls[0].outputCleared) << "the given list is left as it was";
    EXPECT_EQ(clearToolOutputs(messages, {}), messages);
}

TEST(ContextBreakdown, SplitsTheSentContextByKind) {
    ChatMessage old = userMessage(QString(400, u'o'));  // before the summary: not sent
    // The question's 40 characters and its hidden prompt's 40 both count as the user's, giving 80
    // / 4 = 20 tokens. The notes it carries are counted apart from them.
    ChatMessage question = userMessage(QString(40, u'q'));
    question.skillPrompt = QString(40, u's');
    question.contextSummary = ContextSummary{"notes", std::nullopt, std::nullopt};
    question.attachments = {Attachment("a.png", "image/png", "AAAA"),
                            Attachment("n.txt", "text/plain", QString(80, u'n'))};
    ChatMessage answer = reply(QString(20, u'r'));
    // The picture in the output is priced as an image on top of the described call, so the
    // expected figure is the text added after the reply's own words plus one image.
    answer.toolCalls = {callOf("readFile", Json{{"ok", true}, {"imageData", "data:image/png;base64,AA"}})};
    ChatMessage measured = reply(QString(8, u'm'));
    measured.contextTokens = 9000;

    const std::vector<ChatMessage> messages = {old, question, answer, measured};
    const ContextBreakdown breakdown = contextBreakdown(messages);
    EXPECT_EQ(breakdown.summary, estimateTextTokens(question.contextSummary->prompt()));
    EXPECT_EQ(breakdown.user, 20);
    EXPECT_EQ(breakdown.replies, 5 + 2);
    EXPECT_EQ(breakdown.attachments, 1500 + 20);
    EXPECT_EQ(breakdown.toolCalls,
              estimateTextTokens(answer.textWithCallsDescribed().mid(answer.text.size())) + kTokensPerImage);
    EXPECT_EQ(breakdown.total, contextTokensOf(messages));
    // The measurement belongs to the last reply, so just the two sent messages before it are
    // subtracted. What remains of the 9000 is the part that no message accounts for.
    EXPECT_EQ(breakdown.system, 9000 - estimateTokens({question, answer}));

    EXPECT_FALSE(contextBreakdown({question, answer}).system) << "measured after the next reply";
    // A measurement smaller than the estimate of the messages before it gives 0, not a negative
    // part and not none, since a measurement does exist.
    ChatMessage small = measured;
    small.contextTokens = 1;
    EXPECT_EQ(contextBreakdown({question, small}).system, 0);
}

TEST(ToolOutputClearing, BeforeAReplyClearsOnlyPastTheThreshold) {
    ChatMessage answer = reply(QString());
    for (int i = 0; i < 10; ++i)
        answer.toolCalls.push_back(callOf("readFile", outputOf(3000)));
    // The same ten calls, now in the last message, so the final two checks differ in the flag
    // alone.
    ChatMessage continued = reply(QString());
    continued.toolCalls = answer.toolCalls;
    const std::vector<ChatMessage> messages = {userMessage("q"), answer, userMessage("more")};
    // The threshold is 0.6 of the window. A window of -1 gives the same 60000 as one of 100000
    // would.
    EXPECT_EQ(toolOutputClearThreshold(400000), 240000);
    EXPECT_EQ(toolOutputClearThreshold(-1), 60000);

    // About 30000 tokens: past a threshold of 0.6 x 40000, short of 0.6 x 100000.
    EXPECT_FALSE(clearedBeforeReply(messages, 100000, false));
    const std::optional<std::vector<ChatMessage>> cleared = clearedBeforeReply(messages, 40000, false);
    ASSERT_TRUE(cleared);
    int clearedCount = 0;
    // Ten outputs less the six newest leaves four to clear.
    for (const ToolCall &call : (*cleared)[1].toolCalls)
        clearedCount += call.outputCleared;
    EXPECT_EQ(clearedCount, 4);

    // The reply being continued keeps its calls out of the choice, leaving too few older ones.
    EXPECT_FALSE(clearedBeforeReply({userMessage("q"), continued}, 40000, true));
    EXPECT_TRUE(clearedBeforeReply({userMessage("q"), continued}, 40000, false));
}
