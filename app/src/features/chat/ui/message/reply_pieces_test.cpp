// The order a reply is shown in, worked out without views: text, thoughts, checkpoint lines, cards,
// runs and panels, each case written as the lines the probe program prints for it.
#include "features/chat/ui/message/reply_pieces.h"

#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_samples.h"

using namespace pelto;

namespace {

ToolCall callAt(qint64 offset, std::optional<qint64> round = std::nullopt, const QString &name = "grep",
                Json input = Json{{"pattern", "x"}}, std::optional<Json> output = Json{{"ok", true}}) {
    ToolCall call = testing_calls::callOf(name, input, std::move(output));
    call.offset = offset;
    call.round = round;
    return call;
}

Reasoning thoughtAt(qint64 offset, qint64 round, const QString &text = "Let me look.") {
    Reasoning thought;
    thought.text = text;
    thought.offset = offset;
    thought.round = round;
    thought.duration = std::chrono::seconds(2);
    return thought;
}

QStringList piecesOf(const ChatMessage &message, bool generating = false, std::vector<qint64> checkpoints = {}) {
    ReplyPieceInputs inputs;
    inputs.message = &message;
    inputs.generating = generating;
    inputs.checkpointRounds = std::move(checkpoints);
    QStringList lines;
    for (const ReplyPiece &piece : replyPieces(inputs))
        lines.append(describePiece(piece));
    return lines;
}

ChatMessage reply(const QString &text, std::vector<ToolCall> calls = {}, std::vector<Reasoning> thoughts = {}) {
    ChatMessage message(ChatRole::model, text);
    message.toolCalls = std::move(calls);
    message.reasoning = std::move(thoughts);
    return message;
}

Json planInput() { return Json{{"plan", "1. Read\n2. Fix"}}; }

}  // namespace

TEST(ReplyPieces, TextAloneAndBlankReplies) {
    EXPECT_EQ(piecesOf(reply("Just an answer.")), QStringList{"text text@0 0-15"});
    EXPECT_TRUE(piecesOf(reply("")).isEmpty());
    // A blank text is one slice; the view draws nothing for it.
    EXPECT_EQ(piecesOf(reply("  \n")), QStringList{"text text@0 0-3"});
}

TEST(ReplyPieces, CallsWithOnlyBlanksBetweenThemFormOneRun) {
    // "Look:" then two calls, between them a line break only, then the answer.
    const QString text = "Look:\n\nDone.";
    EXPECT_EQ(piecesOf(reply(text, {callAt(5), callAt(7)})),
              (QStringList{"text text@0 0-5", "group group:0 calls 0-1", "text text@2 7-12"}));
    // Any other character between them splits them into two cards with the text between.
    EXPECT_EQ(piecesOf(reply("Look:x Done.", {callAt(5), callAt(6)})),
              (QStringList{"text text@0 0-5", "card call:0 call 0", "text text@2 5-6", "card call:1 call 1",
                           "text text@4 6-12"}));
    // A run that nothing but blanks follows ends the reply.
    EXPECT_EQ(piecesOf(reply("Look: \n", {callAt(5), callAt(6)})),
              (QStringList{"text text@0 0-5", "group group:0 calls 0-1 ends", "text text@2 6-7"}));
}

TEST(ReplyPieces, ThoughtsStandBeforeOrAfterACallByOffsetAndRound) {
    struct Case {
        qint64 thoughtRound;
        std::optional<qint64> callRound;
        QStringList pieces;
    } cases[] = {
        {2, 2, {"text text@0 0-4", "thought thought:2 reasoning 0", "card call:0 call 0", "text text@3 4-8"}},
        {3, 2, {"text text@0 0-4", "card call:0 call 0", "thought thought:3 reasoning 0", "text text@3 4-8"}},
        // A call without a round counts as round -1: a thought beside it comes after it.
        {0,
         std::nullopt,
         {"text text@0 0-4", "card call:0 call 0", "thought thought:0 reasoning 0", "text text@3 4-8"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(piecesOf(reply("Hmm. Ok.", {callAt(4, c.callRound)}, {thoughtAt(4, c.thoughtRound)})), c.pieces)
            << c.thoughtRound;

    EXPECT_TRUE(comesBefore(thoughtAt(3, 9), callAt(4, 1)));
    EXPECT_FALSE(comesBefore(thoughtAt(5, 0), callAt(4, 1)));
}

TEST(ReplyPieces, AThoughtInsideARunGoesIntoTheRunAndBlankThoughtsAreNotShown) {
    // Rounds 2 and 3 at the same place: the round-3 thought stands before the second call.
    const ChatMessage message = reply("Go:", {callAt(3, 2), callAt(3, 3), callAt(3, 3)},
                                      {thoughtAt(3, 2), thoughtAt(3, 3), thoughtAt(3, 3, " \n")});
    EXPECT_EQ(piecesOf(message), (QStringList{"text text@0 0-3", "thought thought:2 reasoning 0",
                                              "group group:0 calls 0-2 thought 1 before 1 ends"}));
}

TEST(ReplyPieces, PanelsSplitRunsAndAFailedPanelCallIsAPlainCall) {
    const QString text = "Plan:";
    ChatMessage message = reply(text, {callAt(5), callAt(5, std::nullopt, "proposePlan", planInput()), callAt(5)});
    EXPECT_EQ(piecesOf(message), (QStringList{"text text@0 0-5", "card call:0 call 0", "panel panel:1 plan call 1",
                                              "card call:2 call 2"}));
    // An output map with the key "error", even a null one, makes the call a tool call of the run.
    message.toolCalls[1].output = Json{{"error", nullptr}};
    EXPECT_EQ(piecesOf(message), (QStringList{"text text@0 0-5", "group group:0 calls 0-2 ends"}));

    const Json questions = Json{{"questions", Json::array({Json{{"question", "Which?"}, {"options", {"A", "B"}}}})}};
    const Json todos = Json{{"todos", Json::array({Json{{"content", "Read"}, {"status", "pending"}}})}};
    EXPECT_EQ(panelFor(callAt(0, 1, "askUserQuestion", questions, std::nullopt)), ReplyPanel::questions);
    EXPECT_EQ(panelFor(callAt(0, 1, "updateTodos", todos)), ReplyPanel::todos);
    EXPECT_EQ(panelFor(callAt(0, 1, "updateTodos", Json{{"todos", "not a list"}})), ReplyPanel::none);
    EXPECT_EQ(panelFor(callAt(0, 1, "proposePlan", Json{{"plan", "  "}})), ReplyPanel::none);
}

TEST(ReplyPieces, CheckpointLinesStandBeforeTheFirstCallOfTheirRounds) {
    // Rounds 1, 2, 2 and 3, each round after a sentence, checkpoints for 2 and 3.
    const QString text = "A. B. C. D.";
    const ChatMessage message = reply(text, {callAt(2, 1), callAt(5, 2), callAt(5, 2), callAt(8, 3)});
    const QStringList expected = {"text text@0 0-2", "card call:0 call 0",      "checkpoint checkpoint:2 round 2",
                                  "text text@3 2-5", "group group:1 calls 1-2", "checkpoint checkpoint:3 round 3",
                                  "text text@6 5-8", "card call:3 call 3",      "text text@8 8-11"};
    EXPECT_EQ(piecesOf(message, false, {2, 3}), expected);
    // None while the reply is written or without restoring (the caller passes no rounds then).
    EXPECT_EQ(piecesOf(message, true, {}).filter("checkpoint").size(), 0);

    // With nothing written between the rounds, a round that gets a line still starts a run of its
    // own, so that its line stands before it rather than being lost inside the run.
    const ChatMessage tight = reply("Go.", {callAt(3, 1), callAt(3, 2), callAt(3, 2), callAt(3, 3)});
    EXPECT_EQ(piecesOf(tight, false, {2, 3}),
              (QStringList{"text text@0 0-3", "card call:0 call 0", "checkpoint checkpoint:2 round 2",
                           "group group:1 calls 1-2", "checkpoint checkpoint:3 round 3", "card call:3 call 3"}));
    EXPECT_EQ(piecesOf(tight, false, {}), (QStringList{"text text@0 0-3", "group group:0 calls 0-3 ends"}));
}

TEST(ReplyPieces, AFenceBeingTypedIsLeftOutWhileGenerating) {
    const QString text = "Here:\n``";
    EXPECT_EQ(piecesOf(reply(text), true), QStringList{"text text@0 0-5"});
    EXPECT_EQ(piecesOf(reply(text), false), QStringList{"text text@0 0-8"});
}

TEST(ReplyPieces, OnlyTheNewestUnfinishedThoughtAtTheEndStreams) {
    Reasoning live = thoughtAt(4, 1, "Still thinking");
    live.duration.reset();
    const ChatMessage message = reply("Hmm.", {}, {thoughtAt(0, 1), live});
    EXPECT_EQ(piecesOf(message, true), (QStringList{"thought thought:1 reasoning 0", "text text@1 0-4",
                                                    "thought thought:1#1 reasoning 1 streaming"}));
    EXPECT_FALSE(piecesOf(message, false).join(u'\n').contains("streaming"));
}

TEST(ReplyPieces, OffsetsOutsideTheTextAreKeptInsideIt) {
    // A stored chat could carry any numbers; the slices stay within the text and never go back.
    EXPECT_EQ(piecesOf(reply("Short.", {callAt(400), callAt(-3)})),
              (QStringList{"text text@0 0-6", "group group:0 calls 0-1"}));
    EXPECT_EQ(piecesOf(reply("Short.", {}, {thoughtAt(-8, 0), thoughtAt(99, 0)})),
              (QStringList{"thought thought:0 reasoning 0", "text text@1 0-6", "thought thought:0#1 reasoning 1"}));
}

TEST(ReplyPieces, ImageReadsTheTextDoesNotShowFollowTheirRun) {
    const Json image = Json{{"imageData", "data:image/png;base64,iVBORw0KGgo="}, {"mimeType", "image/png"}};
    ChatMessage message = reply("Look.", {callAt(5, 1, "readFile", Json{{"path", "/p/a.png"}}, image),
                                          callAt(5, 1, "readFile", Json{{"path", "/p/b.png"}}, image)});
    EXPECT_EQ(piecesOf(message),
              (QStringList{"text text@0 0-5", "group group:0 calls 0-1 ends", "images images:0 calls 0,1"}));
    message.text = "Look. ![b](/p/b.png)";
    EXPECT_EQ(piecesOf(message).filter("images"), QStringList{"images images:0 calls 0"});
}
