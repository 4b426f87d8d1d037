// The reply draft on its own: rounds and their separators, reasoning per round, call updates after
// the reply stopped, cutting text, and reasoning that a provider streamed but left out of its
// final message.
#include <gtest/gtest.h>

#include "agent/runtime/reply_draft.h"

using namespace pelto;
using namespace pelto::runtime;
using genkit::Message;
using genkit::Part;
using genkit::Role;

namespace {

// The draft's callbacks hold `this`, so a test can stop the reply through `active` and count
// redraws in `shown`. Both are declared before `draft` so that they exist before it and outlive
// it.
struct Draft {
    explicit Draft(ChatMessage message = ChatMessage(ChatRole::model, QString()))
        : draft(
              message, [this] { return active; }, QStringLiteral("m1"), [this](ReplyDraft &) { ++shown; }) {}
    bool active = true;
    int shown = 0;
    ReplyDraft draft;
};

// The ref is left empty, so these calls can be told apart only by name or position. Without a
// round the call stands for one that was saved with no number.
ToolCall callNamed(const QString &name, std::optional<qint64> round, std::optional<Json> output = std::nullopt) {
    ToolCall call;
    call.request = Part::makeToolRequest(QString(), name, Json::object()).toJson();
    call.round = round;
    call.output = std::move(output);
    return call;
}

}  // namespace

TEST(ReplyDraft, ANewRoundIsSetApartByABlankLineUnlessItResumes) {
    struct Case {
        QString before;
        bool resuming;
        QString after;
    };
    // The cases are a plain end, which gets the blank line; a text already ending in a newline,
    // which gets nothing more; a resumed word, which must join without a gap; and an empty text,
    // which has nothing to be set apart from.
    for (const Case &c : {Case{"Looking.", false, "Looking.\n\nNext"}, Case{"Looking.\n", false, "Looking.\nNext"},
                          Case{"Cut mid-wo", true, "Cut mid-woNext"}, Case{"", false, "Next"}}) {
        SCOPED_TRACE(c.before.toStdString());
        Draft d;
        d.draft.startRound(true);
        d.draft.addText(c.before);
        d.draft.endRound(std::nullopt);
        d.draft.startRound(false, c.resuming);
        // An empty chunk must not use up the pending break; it still has to appear before "Next".
        d.draft.addText(QString());
        d.draft.addText("Next");
        EXPECT_EQ(d.draft.text(), c.after);
    }
}

TEST(ReplyDraft, ReasoningIsOneEntryPerRoundWithTheProvidersParts) {
    Draft d;
    d.draft.startRound(true);
    d.draft.addThought("Think");
    d.draft.addThought("ing.");
    d.draft.addText("Answer");
    // The final message repeats the streamed thoughts and adds a signature, so the entry must hold
    // the text once and carry the part as the provider sent it.
    const Message message{Role::model,
                          {Part::makeReasoning("Thinking.", Json{{"signature", "s1"}}), Part::makeText("Answer")}};
    d.draft.endRound(message);
    d.draft.startRound();
    d.draft.addThought("More.");
    // With no final message the entry falls back to the streamed text and has no parts.
    d.draft.endRound(std::nullopt);

    const std::vector<Reasoning> &reasoning = d.draft.reasoning();
    ASSERT_EQ(reasoning.size(), 2u);
    EXPECT_EQ(reasoning[0].text, "Thinking.");
    EXPECT_EQ(reasoning[0].round, 0);
    EXPECT_EQ(reasoning[0].offset, 0);
    EXPECT_EQ(reasoning[0].parts, (std::vector<Json>{message.content[0].toJson()}));
    EXPECT_EQ(reasoning[0].model, "m1");
    EXPECT_TRUE(reasoning[0].duration);
    EXPECT_EQ(reasoning[1].text, "More.");
    EXPECT_EQ(reasoning[1].round, 1);
    // Six is the length of "Answer". The break noted by the second `startRound` is not in the text
    // yet, since that round brought thoughts only.
    EXPECT_EQ(reasoning[1].offset, 6);
    EXPECT_TRUE(reasoning[1].parts.empty());
}

// The highest seeded round is 4 and the call without a round is ignored, so the new call belongs
// to round 5. Its offset of 7 is the length of "Before.".
TEST(ReplyDraft, RoundsGoOnFromTheSeededMessage) {
    ChatMessage seeded(ChatRole::model, "Before.");
    seeded.toolCalls = {callNamed("grep", 4, Json::object()), callNamed("grep", std::nullopt)};
    Draft d(seeded);
    d.draft.startRound(true);
    const auto added =
        d.draft.addCalls({Part::makeText("not a call"), Part::makeToolRequest("r1", "readFile", Json{{"path", "a"}})});
    // The text part yields no call, so one is added to the two that were seeded.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].round, 5);
    EXPECT_EQ(added[0].offset, 7);
    EXPECT_EQ(added[0].ref(), "r1");
    EXPECT_EQ(d.draft.toolCalls().size(), 3u);
}

TEST(ReplyDraft, CallUpdatesAfterTheReplyStoppedChangeNothing) {
    Draft d;
    d.draft.addCalls({Part::makeToolRequest("r1", "grep", Json::object())});
    const auto isGrep = [](const ToolCall &call) { return call.name() == "grep"; };
    const auto answer = [](const ToolCall &call) {
        ToolCall answered = call;
        answered.output = Json{{"matches", 1}};
        return answered;
    };
    // No call matches, which gives false even though the reply is active.
    EXPECT_FALSE(d.draft.updateCall([](const ToolCall &) { return false; }, answer));
    d.active = false;
    const int shownBefore = d.shown;
    // After the stop a matching call still gives true, but the output stays unset and no redraw is
    // counted.
    EXPECT_TRUE(d.draft.updateCall(isGrep, answer));
    EXPECT_FALSE(d.draft.toolCalls()[0].output);
    EXPECT_EQ(d.shown, shownBefore);
    // Usage and sources that come in late are dropped in the same way.
    d.draft.addUsage(TokenUsage{10, 1, 0, 0}, true);
    d.draft.addSources({WebSource{"https://example.org", std::nullopt, false}});
    EXPECT_FALSE(d.draft.usage());
    EXPECT_TRUE(d.draft.sources().empty());
    // Being active is asked anew each time, so the same update now takes effect.
    d.active = true;
    EXPECT_TRUE(d.draft.updateCall(isGrep, answer));
    EXPECT_EQ(d.draft.toolCalls()[0].output, Json({{"matches", 1}}));
}

TEST(ReplyDraft, TakeTextFromCutsOnlyInsideTheText) {
    Draft d;
    d.draft.addText("Hello world");
    // Offset 11 is the very end of the text, where nothing is left to cut; 50 lies beyond it.
    // Neither may change the text.
    EXPECT_EQ(d.draft.takeTextFrom(11), "");
    EXPECT_EQ(d.draft.takeTextFrom(50), "");
    EXPECT_EQ(d.draft.text(), "Hello world");
    EXPECT_EQ(d.draft.takeTextFrom(5), " world");
    EXPECT_EQ(d.draft.text(), "Hello");
}

TEST(ReplyDraft, MarkOutputsClearedSkipsRepeatsAndLowersTheContext) {
    ChatMessage seeded(ChatRole::model, QString());
    seeded.toolCalls = {callNamed("readFile", 0, Json{{"content", QString(4000, u'x')}}),
                        callNamed("readFile", 0, Json{{"content", "short"}})};
    // The second call counts as cleared from the start, so naming it again must save nothing.
    seeded.toolCalls[1].outputCleared = true;
    seeded.contextTokens = 5000;
    Draft d(seeded);
    // Index 0 counts once although it is given twice, 1 is already cleared and 7 does not exist,
    // so all the savings come from the long output.
    const qint64 saved = d.draft.markOutputsCleared({0, 0, 1, 7});
    // The size is an estimate, so only a lower bound is checked; the context figure must then drop
    // by exactly the amount returned.
    EXPECT_GT(saved, 900);
    EXPECT_TRUE(d.draft.toolCalls()[0].outputCleared);
    EXPECT_EQ(d.draft.contextTokens(), 5000 - saved);
    EXPECT_EQ(d.draft.markOutputsCleared({}), 0);
    // A second pass over the same call finds it cleared and saves nothing.
    EXPECT_EQ(d.draft.markOutputsCleared({0}), 0);
}

TEST(ReplyDraft, StreamedReasoningIsPutBackIntoAFinalMessageWithoutIt) {
    const Part call = Part::makeToolRequest("r1", "grep", Json::object());
    const Message final{Role::model, {Part::makeText("Hi there"), call}};
    // Reasoning and text each arrive in two chunks. The second signature replaces the first, while
    // `kept`, which only the first chunk has, must survive.
    const std::vector<Part> streamed = {Part::makeReasoning("One ", Json{{"signature", "a"}, {"kept", 1}}),
                                        Part::makeReasoning("two", Json{{"signature", "b"}}), Part::makeText("Hi "),
                                        Part::makeText("there"), call};
    const auto merged = ReplyDraft::withStreamedReasoning(final, streamed);
    ASSERT_TRUE(merged);
    // The tool request is in both the stream and the final message but may appear only once, after
    // the merged parts.
    EXPECT_EQ(merged->content, (std::vector<Part>{Part::makeReasoning("One two", Json{{"signature", "b"}, {"kept", 1}}),
                                                  Part::makeText("Hi there"), call}));

    // A message that has its reasoning, or a stream without any, stays as it is.
    const Message reasoned{Role::model, {Part::makeReasoning("own"), call}};
    EXPECT_EQ(ReplyDraft::withStreamedReasoning(reasoned, streamed), reasoned);
    EXPECT_EQ(ReplyDraft::withStreamedReasoning(final, {Part::makeText("Hi there")}), final);
    EXPECT_FALSE(ReplyDraft::withStreamedReasoning(std::nullopt, streamed));
}
