// `pelto-tools pieces` on chats the real reply path wrote against the loopback model server, and on
// stored chats made for each question of order: what stands before what, what forms a run, where
// checkpoint lines go and what is left out while a reply is written.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "features/chat/file_conversation_store.h"
#include "testing/loopback_http_server.h"
#include "testing/model_streams.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using namespace testing_support;

namespace {

struct ToolUse {
    const char *id;
    const char *name;
    Json input;
};

// One Anthropic reply: thoughts (when given), a text, then tool calls, as the server streams them.
ScriptedResponse thinkWriteAndCall(const QString &thought, const QString &text, const std::vector<ToolUse> &uses) {
    QList<QByteArray> events{anthropicStart()};
    // The events of one content block share an index, and each block takes the next one: with a
    // thought the blocks are thought 0, text 1 and tools from 2; without one, text 0 and tools
    // from 1.
    int index = 0;
    if (!thought.isEmpty()) {
        events.append(eventOf({{"type", "content_block_start"},
                               {"index", index},
                               {"content_block", {{"type", "thinking"}, {"thinking", ""}}}}));
        events.append(eventOf({{"type", "content_block_delta"},
                               {"index", index},
                               {"delta", {{"type", "thinking_delta"}, {"thinking", thought}}}}));
        events.append(eventOf({{"type", "content_block_delta"},
                               {"index", index},
                               {"delta", {{"type", "signature_delta"}, {"signature", "sig"}}}}));
        events.append(eventOf({{"type", "content_block_stop"}, {"index", index}}));
        ++index;
    }
    events.append(eventOf(
        {{"type", "content_block_start"}, {"index", index}, {"content_block", {{"type", "text"}, {"text", ""}}}}));
    events.append(eventOf(
        {{"type", "content_block_delta"}, {"index", index}, {"delta", {{"type", "text_delta"}, {"text", text}}}}));
    events.append(eventOf({{"type", "content_block_stop"}, {"index", index}}));
    for (const ToolUse &use : uses) {
        ++index;
        events.append(
            eventOf({{"type", "content_block_start"},
                     {"index", index},
                     {"content_block",
                      {{"type", "tool_use"}, {"id", use.id}, {"name", use.name}, {"input", Json::object()}}}}));
        // The block opened with an empty input; the arguments follow as JSON text, here whole in a
        // single delta.
        events.append(eventOf({{"type", "content_block_delta"},
                               {"index", index},
                               {"delta", {{"type", "input_json_delta"}, {"partial_json", toJsonBytes(use.input)}}}}));
        events.append(eventOf({{"type", "content_block_stop"}, {"index", index}}));
    }
    // The stop reason has to match the blocks: tool_use makes the caller run the tools and ask for
    // another round, end_turn closes the reply.
    events.append(anthropicEnd(uses.empty() ? "end_turn" : "tool_use"));
    return ScriptedResponse::sse(events);
}

// Runs the pieces command from the folder of the test program and returns its lines, indentation
// kept. A failed start, a timeout or a non-zero exit becomes a single line with the error output,
// so the caller's comparison fails and shows the cause.
QStringList piecesOf(const QString &store, const QString &id, bool generating = false) {
    QProcess process;
    QStringList arguments{QStringLiteral("pieces"), store, id};
    if (generating)
        arguments.append(QStringLiteral("--generating"));
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pelto-tools"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("pieces failed: ") + QString::fromUtf8(process.readAllStandardError())};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A call of the named tool made after offset characters of the text, in the given round or in
// none. The ref joins name and offset, as in grep-5. With the default output the call counts as
// finished and successful; an output with an error key makes it a failed one.
ToolCall callAt(const char *name, Json input, qint64 offset, std::optional<qint64> round,
                std::optional<Json> output = Json{{"ok", true}}) {
    ToolCall call;
    call.request = Json{
        {"toolRequest", {{"ref", QStringLiteral("%1-%2").arg(name).arg(offset)}, {"name", name}, {"input", input}}}};
    call.offset = offset;
    call.round = round;
    call.output = std::move(output);
    return call;
}

// A file change the checkpoint lines count: a diff, the file as it was, and a result.
ToolCall editAt(qint64 offset, qint64 round) {
    ToolCall call = callAt("editFile", Json{{"path", "a.txt"}}, offset, round);
    call.diff = QStringLiteral("@@ -1 +1 @@\n-a\n+b\n");
    call.snapshot = FileSnapshot{QStringLiteral("a.txt"), QStringLiteral("a\n")};
    return call;
}

Reasoning thoughtAt(qint64 offset, qint64 round) {
    Reasoning thought;
    thought.text = QStringLiteral("Thinking about round %1.").arg(round);
    thought.offset = offset;
    thought.round = round;
    thought.duration = std::chrono::seconds(1);
    return thought;
}

// Each chat holds one question and one model message.
void saveChats(const QString &folder, const std::vector<std::pair<QString, ChatMessage>> &replies) {
    FileConversationStore store(folder);
    runTask(store.load());
    std::vector<ConversationPtr> chats;
    for (const auto &[id, reply] : replies) {
        Conversation chat;
        chat.id = id;
        chat.title = id;
        chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000);
        chat.messagesLoaded = true;
        // The question takes index 0, so the reply is message 1, the heading the tests expect.
        chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Go.")));
        chat.messages.push_back(reply);
        chats.push_back(std::make_shared<const Conversation>(std::move(chat)));
    }
    runTask(store.save(chats));
}

// Call and thought offsets count characters of the text, and pieces name calls and thoughts by
// their place in these two lists.
ChatMessage replyOf(const QString &text, std::vector<ToolCall> calls, std::vector<Reasoning> thoughts = {}) {
    ChatMessage reply(ChatRole::model, text);
    reply.toolCalls = std::move(calls);
    reply.reasoning = std::move(thoughts);
    return reply;
}

}  // namespace

// Follows one reply from the model server through `pelto-tools reply` into the store and out again
// through `pelto-tools pieces`, so the offsets and rounds come from the real reply path, not from
// values set by hand.
TEST(PiecesCommand, AReplyWrittenThroughTheChatControllerAgainstTheModelServer) {
    TestEnvironment env;
    LoopbackHttpServer server;
    const QString project = env.root() + QStringLiteral("/project");
    env.writeFile(QStringLiteral("project/notes.txt"), "one banana\ntwo\n");
    const QString chats = env.root() + QStringLiteral("/chats");
    // Round 1 writes a sentence and calls two tools at once; round 2 thinks, writes and reads a
    // file; round 3 answers.
    server.enqueue(thinkWriteAndCall(
        {}, QStringLiteral("I'll look around.\n\n"),
        {{"toolu_1", "listDirectory", Json{{"path", "."}}}, {"toolu_2", "grep", Json{{"pattern", "banana"}}}}));
    server.enqueue(thinkWriteAndCall(QStringLiteral("The notes mention it."), QStringLiteral("Now the notes."),
                                     {{"toolu_3", "readFile", Json{{"path", "notes.txt"}}}}));
    server.enqueue(anthropicAnswer(QStringLiteral("\n\nDone: one banana.")));
    QProcess reply;
    reply.start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/pelto-tools"),
        {"reply", project, chats, "anthropic", server.baseUrl(), "test-model", "Find the banana.", "--no-sandbox"});
    // Polls the state, since waitForFinished would block this thread's event loop while the child
    // still needs the loopback server.
    ASSERT_TRUE(waitUntil([&] { return reply.state() == QProcess::NotRunning; }, 90000));
    const QString printed = QString::fromUtf8(reply.readAllStandardOutput());
    ASSERT_EQ(reply.exitCode(), 0) << printed.toStdString() << reply.readAllStandardError().toStdString();
    ASSERT_TRUE(printed.contains(QStringLiteral("stop answered"))) << printed.toStdString();

    FileConversationStore store(chats);
    const std::vector<ConversationPtr> all = runTask(store.load());
    ASSERT_EQ(all.size(), 1u);
    const QStringList pieces = piecesOf(chats, all.front()->id);
    // "I'll look around.\n\n" is 19 characters, "Now the notes." 14 more; rounds count from 0.
    const QStringList expected = {
        QStringLiteral("message 1"),
        QStringLiteral("  text text@0 0-19"),
        QStringLiteral("  group group:0 calls 0-1"),
        QStringLiteral("  thought thought:1 reasoning 0"),
        QStringLiteral("  text text@3 19-33"),
        QStringLiteral("  card call:2 call 2"),
        QStringLiteral("  text text@5 33-54"),
    };
    EXPECT_EQ(pieces, expected) << pieces.join(u'\n').toStdString();
}

TEST(PiecesCommand, StoredRepliesForEachQuestionOfOrder) {
    TestEnvironment env;
    const QString chats = env.root() + QStringLiteral("/chats");
    const Json plan = Json{{"plan", "1. Read\n2. Fix"}};
    // Three calls at the same place in the same round, the end of "Plan:". The plan in the middle
    // gets a panel and so splits the run, leaving a card on each side.
    std::vector<ToolCall> planned = {callAt("grep", Json{{"pattern", "x"}}, 5, 1), callAt("proposePlan", plan, 5, 1),
                                     callAt("glob", Json{{"pattern", "*"}}, 5, 1)};
    std::vector<ToolCall> failedPlan = planned;
    // Only the presence of the error key counts, not its value: with null the proposal is expected
    // to count as failed, to get no panel and to join calls 0 to 2 in one group.
    failedPlan[1].output = Json{{"error", nullptr}};
    // In blank, "Look:" ends at 5 and only white space lies between 5 and 8, so both calls form
    // one group and those characters belong to no piece. In rounds, roundless and inside, the
    // calls and thoughts sit at one offset, so the rounds settle the order: a thought stands
    // before the call of its own round, a call without a round goes before the thought, and a
    // thought between two calls of a run is shown within their group.
    saveChats(chats,
              {
                  {"blank", replyOf("Look:\n \nDone.", {callAt("grep", Json{{"pattern", "x"}}, 5, 1),
                                                        callAt("glob", Json{{"pattern", "*"}}, 8, 1)})},
                  {"rounds", replyOf("Hmm. Ok.", {callAt("grep", Json{{"pattern", "x"}}, 4, 2)},
                                     {thoughtAt(4, 2), thoughtAt(4, 3)})},
                  {"roundless",
                   replyOf("Hmm. Ok.", {callAt("grep", Json{{"pattern", "x"}}, 4, std::nullopt)}, {thoughtAt(4, 0)})},
                  {"inside",
                   replyOf("Go:",
                           {callAt("grep", Json{{"pattern", "x"}}, 3, 2), callAt("glob", Json{{"pattern", "*"}}, 3, 3)},
                           {thoughtAt(3, 3)})},
                  {"plan", replyOf("Plan:", planned)},
                  {"nullError", replyOf("Plan:", failedPlan)},
                  {"checkpoints", replyOf("A. B. C. D.", {editAt(2, 1), editAt(5, 2), editAt(5, 2), editAt(8, 3)})},
                  {"fence", replyOf("Here:\n``", {})},
              });
    // In an identity, the number after text@ is the piece's place in the whole list, counted from
    // 0; cards, groups and panels carry their first call's index, thoughts and checkpoints their
    // round. That is why text 5-8 of checkpoints is text@6 when idle but text@4 while generating,
    // where the two checkpoint lines are missing. The first round that changed files, round 1,
    // gets no line. The word "ends" stands on groups that no other piece follows.
    struct Case {
        const char *id;
        bool generating;
        QStringList pieces;
    } cases[] = {
        {"blank", false, {"text text@0 0-5", "group group:0 calls 0-1", "text text@2 8-13"}},
        {"rounds",
         false,
         {"text text@0 0-4", "thought thought:2 reasoning 0", "card call:0 call 0", "thought thought:3 reasoning 1",
          "text text@4 4-8"}},
        {"roundless",
         false,
         {"text text@0 0-4", "card call:0 call 0", "thought thought:0 reasoning 0", "text text@3 4-8"}},
        {"inside", false, {"text text@0 0-3", "group group:0 calls 0-1 thought 0 before 1 ends"}},
        {"plan", false, {"text text@0 0-5", "card call:0 call 0", "panel panel:1 plan call 1", "card call:2 call 2"}},
        {"nullError", false, {"text text@0 0-5", "group group:0 calls 0-2 ends"}},
        {"checkpoints",
         false,
         {"text text@0 0-2", "card call:0 call 0", "checkpoint checkpoint:2 round 2", "text text@3 2-5",
          "group group:1 calls 1-2", "checkpoint checkpoint:3 round 3", "text text@6 5-8", "card call:3 call 3",
          "text text@8 8-11"}},
        {"checkpoints",
         true,
         {"text text@0 0-2", "card call:0 call 0", "text text@2 2-5", "group group:1 calls 1-2", "text text@4 5-8",
          "card call:3 call 3", "text text@6 8-11"}},
        {"fence", true, {"text text@0 0-5"}},
        {"fence", false, {"text text@0 0-8"}},
    };
    // Checkpoints and fence are each read twice from the same stored chat, idle and generating. In
    // fence, "Here:" is 5 characters, and the line break and two backticks bring it to 8: while
    // generating the piece stops at 5, once idle it runs to 8.
    for (const Case &c : cases) {
        QStringList expected{QStringLiteral("message 1")};
        for (const QString &line : c.pieces)
            expected.append(QStringLiteral("  ") + line);
        const QStringList pieces = piecesOf(chats, c.id, c.generating);
        EXPECT_EQ(pieces, expected) << c.id << (c.generating ? " generating\n" : "\n")
                                    << pieces.join(u'\n').toStdString();
    }
}
