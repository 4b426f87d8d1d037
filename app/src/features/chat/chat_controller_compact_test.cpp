// Summarizing a chat on the user's request, against the loopback server speaking the Anthropic
// Messages stream, with the chat on disk: the summary lands on the last question and in the file,
// a message queued meanwhile goes out after it, stop ends it quietly, and a missing key, a busy
// chat and a failing model each leave the messages as they were.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/compaction.h"
#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// CompactingWatch and the queue checks look for exactly this id, so a chat seeded under another
// one would go unnoticed by them.
const QString kChat = QStringLiteral("1767225600000000");

// A complete reply: one text block that is opened, filled, closed and ended with `end_turn`. The
// queueing test passes 150 for `delayMs` to have time to act while the summary is still under way.
ScriptedResponse notes(const QString &text, int delayMs = 0) {
    return ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta(text),
                                  eventOf({{"type", "content_block_stop"}, {"index", 0}}), anthropicEnd("end_turn")},
                                 delayMs);
}

// The text block is opened and then nothing more comes, neither its stop nor the message's end, so
// the summary stays under way until the test stops it.
ScriptedResponse stalledNotes() {
    ScriptedResponse stalled = ScriptedResponse::sse({anthropicStart(), anthropicTextStart()});
    stalled.hangAfterChunks = true;
    return stalled;
}

// Two exchanges: the first can be summarized onto the second question.
Conversation twoExchanges(const ChatScope &scope) {
    Conversation chat = scope.chatOf(kChat);
    // Indexes 0 and 1 are the exchange that gets summarized. Index 2 is the last question, where
    // the tests expect the summary, and 3 is its answer.
    chat.messages = MessageList({ChatMessage(ChatRole::user, QStringLiteral("Rename main.")),
                                 ChatMessage(ChatRole::model, QStringLiteral("Renamed it to run.")),
                                 ChatMessage(ChatRole::user, QStringLiteral("Now add a test.")),
                                 ChatMessage(ChatRole::model, QStringLiteral("Added one."))});
    return chat;
}

// The chat has to be on disk before the controller starts. Selecting it makes it the chat that
// `compact()` and `queue()` act on when no id is given, and its messages are loaded by a call of
// their own.
ChatController &startWith(ChatScope &scope, const Conversation &chat) {
    scope.seed({chat});
    ChatController &chats = scope.start();
    chats.select(chat.id);
    runTask(chats.loadMessages(chat.id));
    return chats;
}

// Waits for the controller's saves, then reads the folder through a second store, so the result
// comes from the files and not from the controller's memory. With no chat or more than one on disk
// it gives an empty Conversation, which fails the callers' size checks.
Conversation onDisk(ChatScope &scope) {
    runTask(scope.chats->saved());
    FileConversationStore store(scope.env.root() + QStringLiteral("/chats"));
    const std::vector<ConversationPtr> all = runTask(store.load());
    return all.size() == 1 ? *runTask(store.loadMessages(all.front())) : Conversation();
}

// Every moment the chat was marked as compacting, as seen by the state's watchers.
struct CompactingWatch {
    explicit CompactingWatch(ChatController &chats) {
        // `seen` stays true once set. The mark is already gone when `compact()` returns, so
        // looking at the state afterwards could not tell whether it had ever been there.
        QObject::connect(&chats, &ChatController::changed, &chats,
                         [this, &chats] { seen = seen || chats.state().compactingIds.contains(kChat); });
    }
    bool seen = false;
};

}  // namespace

TEST(ChatControllerCompact, TheSummaryGoesOnTheLastQuestionAndIntoTheFile) {
    ChatScope scope;
    scope.server.enqueue(notes(QStringLiteral("## Task\nRenamed main to run.")));
    ChatController &chats = startWith(scope, twoExchanges(scope));
    // Connected before `compact()` starts, since the mark is set and cleared within that one call.
    CompactingWatch watch(chats);

    runTask(chats.compact());

    EXPECT_TRUE(watch.seen);
    EXPECT_TRUE(chats.state().compactingIds.empty());
    EXPECT_FALSE(chats.state().error);
    // One request is the summary itself; with nothing queued, no reply follows it.
    ASSERT_EQ(scope.server.requests().size(), 1);
    EXPECT_TRUE(scope.server.requests().front().body.contains("Rename main."));
    const Conversation stored = onDisk(scope);
    // Summarizing removes no message: all four stay in the file, and the summary is attached to
    // the one at index 2.
    ASSERT_EQ(stored.messages.size(), 4u);
    ASSERT_TRUE(stored.messages[2].contextSummary);
    EXPECT_EQ(stored.messages[2].contextSummary->text, QStringLiteral("## Task\nRenamed main to run."));
    EXPECT_FALSE(stored.messages[0].contextSummary);
}

TEST(ChatControllerCompact, AMessageQueuedWhileSummarizingGoesOutAfterIt) {
    ChatScope scope;
    scope.server.enqueue(notes(QStringLiteral("Notes."), 150));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Sure.")));
    ChatController &chats = startWith(scope, twoExchanges(scope));

    // Not awaited here, so the test goes on while the summary is being written and can queue a
    // message in the middle of it.
    QCoro::Task<void> compacting = chats.compact(kChat);
    ASSERT_TRUE(waitUntil([&] { return chats.state().compactingIds.contains(kChat); }, 30000));
    // Compacting alone makes the chat busy, which is also what turns away a second `compact()`.
    EXPECT_TRUE(chats.state().isBusy(kChat));
    chats.queue(QStringLiteral("And document it."));
    runTask(std::move(compacting));

    // The compacting task may end before the queued message has been answered, so the test waits
    // for the second request and for the reply to finish before it reads the disk.
    ASSERT_TRUE(
        waitUntil([&] { return scope.server.requests().size() == 2 && chats.state().generatingIds.empty(); }, 30000));
    const Conversation stored = onDisk(scope);
    // The four seeded messages plus the queued question at index 4 and its answer at index 5.
    ASSERT_EQ(stored.messages.size(), 6u);
    EXPECT_EQ(stored.messages[4].text, QStringLiteral("And document it."));
    EXPECT_EQ(stored.messages[5].text, QStringLiteral("Sure."));
    // The reply is sent from the summary on: the summarized exchange is not in it.
    EXPECT_FALSE(scope.server.requests()[1].body.contains("Renamed it to run."));
    EXPECT_TRUE(scope.server.requests()[1].body.contains("Notes."));
}

TEST(ChatControllerCompact, StopEndsItWithoutAnErrorOrTheQueuedMessage) {
    ChatScope scope;
    scope.server.enqueue(stalledNotes());
    ChatController &chats = startWith(scope, twoExchanges(scope));
    const MessageList before = chats.state().messages();

    QCoro::Task<void> compacting = chats.compact();
    // Stopping only after the request has arrived makes sure that a summary under way is
    // cancelled, not one that had yet to start.
    ASSERT_TRUE(waitUntil([&] { return !scope.server.requests().isEmpty(); }, 30000));
    chats.queue(QStringLiteral("Later."));
    chats.stop();
    runTask(std::move(compacting));

    EXPECT_FALSE(chats.state().error);
    EXPECT_TRUE(chats.state().compactingIds.empty());
    // `summarize()` writes to the messages only after a summary has come back, so a cancelled one
    // leaves the list equal to the earlier copy.
    EXPECT_EQ(chats.state().messages(), before);
    // A cancelled run ends with `finish(id)`, without the `true` that a completed summary passes,
    // and the message stays queued.
    EXPECT_TRUE(chats.state().queuedMessages.contains(kChat));
    EXPECT_EQ(scope.server.requests().size(), 1);
}

TEST(ChatControllerCompact, AMissingKeyIsReportedAndTheChatIsNeverMarked) {
    ChatScope scope({}, false);
    ChatController &chats = startWith(scope, twoExchanges(scope));
    CompactingWatch watch(chats);

    runTask(chats.compact());

    const auto *missing = dynamic_cast<const llm::MissingApiKeyError *>(chats.state().error.get());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->provider(), AiProvider::anthropic);
    // `compact()` returns on the unusable setup before it registers a run or calls `summarize()`,
    // which is the one that sets the mark.
    EXPECT_FALSE(watch.seen);
    EXPECT_TRUE(scope.server.requests().isEmpty());
}

TEST(ChatControllerCompact, AFailedSummaryBecomesTheErrorAndKeepsTheMessages) {
    ChatScope scope;
    // Status 400 makes the request itself fail. The text "too long" is looked for below, to show
    // that the server's reason reaches the user.
    scope.server.enqueue(ScriptedResponse::json(
        R"({"type":"error","error":{"type":"invalid_request_error","message":"too long"}})", 400));
    ChatController &chats = startWith(scope, twoExchanges(scope));
    const MessageList before = chats.state().messages();
    chats.queue(QStringLiteral("Waiting."));

    runTask(chats.compact());

    // `compact()` wraps whatever `summarize()` threw in a CompactionError, so the user is told
    // that summarizing failed and not that a reply did.
    const auto *failed = dynamic_cast<const runtime::CompactionError *>(chats.state().error.get());
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->message().contains(QStringLiteral("too long"))) << failed->message().toStdString();
    EXPECT_EQ(chats.state().messages(), before);
    EXPECT_TRUE(chats.state().compactingIds.empty());
    EXPECT_TRUE(chats.state().queuedMessages.contains(kChat)) << "a failed summary sends nothing queued";
}

TEST(ChatControllerCompact, ABusyChatOrOneWithNothingToSummarizeSendsNothing) {
    ChatScope scope;
    // A reply that never finishes keeps the chat busy for as long as the test needs it.
    ScriptedResponse stalled = ScriptedResponse::sse({anthropicStart(), anthropicTextStart()});
    stalled.hangAfterChunks = true;
    scope.server.enqueue(stalled);
    ChatController &chats = startWith(scope, twoExchanges(scope));
    QCoro::Task<void> sending = chats.send(QStringLiteral("One more thing."));
    ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));

    runTask(chats.compact());
    // Still the one request of the reply: `compact()` returned at its first busy check.
    EXPECT_EQ(scope.server.requests().size(), 1);
    EXPECT_TRUE(chats.state().compactingIds.empty());
    // Ends the hanging reply; without it the `send` task awaited next would not finish.
    chats.stop();
    runTask(std::move(sending));

    // A single exchange has nothing before its question.
    ChatScope single;
    Conversation chat = single.chatOf(kChat);
    // The last question is at index 0, so there is no boundary to summarize up to. `summarize()`
    // returns false before marking or asking anything, and `compact()` ends without an error.
    chat.messages = MessageList(
        {ChatMessage(ChatRole::user, QStringLiteral("Hi.")), ChatMessage(ChatRole::model, QStringLiteral("Hello."))});
    ChatController &one = startWith(single, chat);
    runTask(one.compact());
    EXPECT_TRUE(single.server.requests().isEmpty());
    EXPECT_FALSE(one.state().error);
}

TEST(ChatControllerCompact, ThePreCompactHookHearsItWasAskedFor) {
    ChatScope scope;
    const QString heard = scope.env.root() + QStringLiteral("/heard.json");
    // The hook copies its standard input to the file, so the test can read back the exact JSON it
    // was given.
    scope.addHook(QStringLiteral("PreCompact"), QStringLiteral("cat > '%1'\n").arg(heard).toUtf8());
    scope.server.enqueue(notes(QStringLiteral("Notes.")));
    ChatController &chats = startWith(scope, twoExchanges(scope));

    runTask(chats.compact());

    QFile file(heard);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json input = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(input.value("trigger", ""), "manual");
    EXPECT_EQ(input.value("hook_event_name", ""), "PreCompact");
    // `compact()` awaits the hook but does not look at its outcome, so the summary is requested
    // all the same.
    EXPECT_EQ(scope.server.requests().size(), 1);
}
