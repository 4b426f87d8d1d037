// Quitting while replies stream and carrying them on at the next start, with the chats on disk and
// the loopback server as the model: what the quit remembers, what the next start sends, and that a
// change made just before a quit reaches the chat file.
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

const QString kContinue = QStringLiteral("Continue where you left off");

// A stream that sends `text` (nothing when empty) and then neither more nor its end.
ScriptedResponse stalledAnswer(const QString &text) {
    QList<QByteArray> pieces{anthropicStart(), anthropicTextStart()};
    if (!text.isEmpty())
        pieces << anthropicTextDelta(text);
    ScriptedResponse stalled = ScriptedResponse::sse(pieces);
    stalled.hangAfterChunks = true;
    return stalled;
}

Json bodyOf(const RecordedRequest &request) { return Json::parse(request.body.toStdString()); }

// Every text block of the request's last message, in order.
QStringList lastTurnTexts(const RecordedRequest &request) {
    const Json messages = bodyOf(request)["messages"];
    QStringList texts;
    const Json &content = messages.back()["content"];
    if (content.is_string())
        return {content.get<QString>()};
    for (const Json &block : content)
        if (block.value("type", "") == "text")
            texts << block["text"].get<QString>();
    return texts;
}

std::optional<QStringList> remembered(ChatScope &scope) {
    runTask(scope.preferences->reload());
    return scope.preferences->getStringList(QStringLiteral("resume_on_launch.v1"));
}

// The app quits: the controller goes as the process would, without stopping its replies first.
void quit(ChatScope &scope, bool remember) {
    runTask(scope.chats->prepareToQuit(remember));
    scope.chats.reset();
}

// The next start: a new store reads the folder, as a new process would.
ChatController &restart(ChatScope &scope) {
    scope.store = std::make_shared<FileConversationStore>(scope.env.root() + QStringLiteral("/chats"));
    scope.chats = std::make_unique<ChatController>(scope.services());
    runTask(scope.chats->loaded());
    return *scope.chats;
}

}  // namespace

TEST(ChatControllerQuit, RunningChatsAreTheOnesWritingCompactingOrWaiting) {
    ChatScope scope;
    scope.server.enqueue(stalledAnswer(QStringLiteral("Half")));
    ChatController &chats = scope.start();
    EXPECT_TRUE(chats.runningChats().empty());
    QCoro::Task<void> sending = chats.send(QStringLiteral("Count"));
    ASSERT_TRUE(waitUntil([&] { return !chats.runningChats().empty(); }, 30000));
    EXPECT_EQ(chats.runningChats().front()->id, *chats.state().selectedId);
    chats.stop();
    runTask(std::move(sending));
    EXPECT_TRUE(chats.runningChats().empty());
}

// A reply cut off with text goes on with the hidden prompt; one cut off before any text is answered
// again, without a new message of the user's.
TEST(ChatControllerQuit, ARememberedChatIsCarriedOnAtTheNextStart) {
    for (const bool withText : {true, false}) {
        SCOPED_TRACE(withText ? "reply with text" : "empty reply");
        ChatScope scope;
        scope.server.enqueue(stalledAnswer(withText ? QStringLiteral("Half of it") : QString()));
        ChatController &chats = scope.start();
        QCoro::Task<void> sending = chats.send(QStringLiteral("Count to three"));
        ASSERT_TRUE(waitUntil(
            [&] {
                const ConversationPtr chat = scope.onlyChat();
                return chat && (!withText || chat->messages.back().text == QStringLiteral("Half of it")) &&
                       scope.server.requests().size() == 1;
            },
            30000));
        const QString id = scope.onlyChat()->id;
        quit(scope, true);
        EXPECT_EQ(remembered(scope), QStringList{id});

        scope.server.enqueue(anthropicAnswer(QStringLiteral("All of it.")));
        ChatController &again = restart(scope);
        EXPECT_EQ(runTask(again.resumeChatsFromLastQuit(kContinue)), 1);
        ASSERT_TRUE(
            waitUntil([&] { return scope.server.requests().size() == 2 && again.runningChats().empty(); }, 30000));
        EXPECT_EQ(remembered(scope), std::nullopt) << "taken once, so a crash while resuming does not resume again";
        const QStringList sent = lastTurnTexts(scope.server.requests().back());
        const ConversationPtr chat = again.state().conversation(id);
        ASSERT_TRUE(chat);
        if (withText) {
            ASSERT_EQ(chat->messages.size(), 4u);
            EXPECT_EQ(chat->messages[2].text, kContinue);
            EXPECT_TRUE(sent.join(u'\n').contains(QStringLiteral("Your previous reply was cut off")));
            EXPECT_TRUE(sent.join(u'\n').contains(kContinue));
        } else {
            ASSERT_EQ(chat->messages.size(), 2u);
            EXPECT_TRUE(sent.contains(QStringLiteral("Count to three"))) << "the same question, answered afresh";
            EXPECT_FALSE(sent.join(u'\n').contains(QStringLiteral("cut off")));
        }
        EXPECT_EQ(chat->messages.back().text, QStringLiteral("All of it."));
        EXPECT_FALSE(chat->messages.back().interruption);
    }
}

TEST(ChatControllerQuit, DecliningToCarryOnRemembersNothing) {
    ChatScope scope;
    scope.server.enqueue(stalledAnswer(QStringLiteral("Half")));
    ChatController &chats = scope.start();
    QCoro::Task<void> sending = chats.send(QStringLiteral("Count"));
    ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));
    quit(scope, false);
    EXPECT_EQ(remembered(scope), QStringList());

    ChatController &again = restart(scope);
    EXPECT_EQ(runTask(again.resumeChatsFromLastQuit(kContinue)), 0);
    const ConversationPtr chat = again.state().conversations.front();
    runTask(again.loadMessages(chat->id));
    EXPECT_TRUE(again.state().conversation(chat->id)->messages.back().interruption)
        << "the chat still says its reply was cut off, for the user's Continue";
    EXPECT_EQ(scope.server.requests().size(), 1);
}

// A rename just before a quit with nothing running is in the chat file once the quit's wait ends.
TEST(ChatControllerQuit, ASaveStartedJustBeforeAQuitIsOnDisk) {
    ChatScope scope;
    scope.seed({scope.chatOf(QStringLiteral("a"))});
    ChatController &chats = scope.start();
    chats.rename(QStringLiteral("a"), QStringLiteral("Renamed at the last moment"));
    runTask(chats.flushSaves());
    FileConversationStore reader(scope.env.root() + QStringLiteral("/chats"));
    const std::vector<ConversationPtr> stored = runTask(reader.load());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front()->title, QStringLiteral("Renamed at the last moment"));
}

TEST(ChatControllerQuit, AnUnreadableListResumesNothing) {
    ChatScope scope;
    runTask(scope.preferences->setValue(QStringLiteral("resume_on_launch.v1"), Json("not a list")));
    ChatController &chats = scope.start();
    EXPECT_EQ(runTask(chats.resumeChatsFromLastQuit(kContinue)), 0);
}
