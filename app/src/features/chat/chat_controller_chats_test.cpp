// Making, choosing and removing chats through the controller, with chats an earlier run left on
// disk and replies from the loopback server: queueing behind a reply, removing an exchange, editing
// an earlier question into a new branch, deleting, the coordinator chat, imported chats, chats
// started in the background, the answers to the agent's questions and plan, and reported
// generated-UI errors.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// Each test builds its own ChatScope, seeds chats and queues server answers where it needs them,
// then calls start() and drives the controller through its public methods. Checks read the
// controller's state, and in some tests also the requests the server recorded or the files on
// disk. runTask runs a coroutine to its end, while waitUntil serves where a reply goes on after
// the call has returned. The helpers turn messages and requests into plain texts and names, so
// that a test can compare whole lists.
ChatMessage said(ChatRole role, const char *text) { return ChatMessage(role, QString::fromUtf8(text)); }

// user, model, user, model.
Conversation twoExchanges(const ChatScope &scope, const QString &id) {
    Conversation chat = scope.chatOf(id);
    // Tests below rely on these positions: the second question is at index 2, and whatever a test
    // sends next starts at index 4. The texts all differ, so a list of texts shows which exchange
    // is left.
    chat.messages = {said(ChatRole::user, "First?"), said(ChatRole::model, "One."), said(ChatRole::user, "Second?"),
                     said(ChatRole::model, "Two.")};
    return chat;
}

QStringList textsOf(const MessageList &messages) {
    QStringList texts;
    for (const ChatMessage &message : messages)
        texts.append(message.text);
    return texts;
}

QString requestText(const RecordedRequest &request) { return QString::fromUtf8(request.body); }

// Reads the tool names out of the request's JSON body. A body without tools gives an empty list,
// so a check that a tool is missing also passes when no tools were sent at all.
QStringList offeredTools(const RecordedRequest &request) {
    QStringList names;
    for (const Json &tool : Json::parse(request.body.toStdString()).value("tools", Json::array()))
        names.append(tool.value("name", Json("")).get<QString>());
    return names;
}

}  // namespace

TEST(ChatLifecycle, QueuedMessagesJoinTheirTextsAndAttachmentsInOrder) {
    ChatScope scope;
    scope.seed({scope.chatOf(QStringLiteral("1"))});
    ChatController &chats = scope.start();
    const QString id = QStringLiteral("1");
    chats.select(id);
    const Attachment first(QStringLiteral("a.txt"), QStringLiteral("text/plain"), QStringLiteral("A"));
    const Attachment second(QStringLiteral("b.txt"), QStringLiteral("text/plain"), QStringLiteral("B"));

    // These calls name no chat, which is why chat 1 was selected first. The spaces around the
    // first text must be gone after joining: " A " and "B" give "A", a blank line and "B".
    chats.queue(QStringLiteral(" A "), {first});
    chats.queue(QStringLiteral("B"), {second});
    // Holds the state object itself. The check below compares pointers, so it fails even if a new
    // state with equal contents was set.
    const std::shared_ptr<const ChatState> before = chats.snapshot();
    chats.queue(QStringLiteral("   "));

    EXPECT_EQ(chats.snapshot(), before) << "a blank message without attachments changes nothing";
    const std::optional<QueuedMessage> taken = chats.takeQueuedMessage();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->text, QStringLiteral("A\n\nB"));
    EXPECT_EQ(taken->attachments, (std::vector<Attachment>{first, second}));
    EXPECT_FALSE(chats.state().queuedMessages.contains(id));
}

TEST(ChatLifecycle, RemovingAnExchangeTakesAUserMessageWithItsRepliesAndAlwaysClearsTheError) {
    // Index 2 removes up to the end of the list, index 0 stops at the next question, and 9 lies
    // past the four messages. Each case starts with an error set, so the two that remove nothing
    // still prove that it is cleared.
    const struct {
        qsizetype index;
        QStringList left;
    } cases[] = {
        {2, {"First?", "One."}},
        {0, {"Second?", "Two."}},
        {1, {"First?", "One.", "Second?", "Two."}},  // a reply's index removes nothing
        {9, {"First?", "One.", "Second?", "Two."}},
    };
    // Every case gets a fresh scope, since a removal changes the seeded chat.
    for (const auto &each : cases) {
        SCOPED_TRACE(each.index);
        ChatScope scope;
        Conversation chat = twoExchanges(scope, QStringLiteral("1"));
        chat.error = QStringLiteral("It broke.");
        scope.seed({chat});
        ChatController &chats = scope.start();
        // The messages must be loaded first: with an empty list every index would be out of range
        // and nothing would be removed.
        runTask(chats.loadMessages(chat.id));

        chats.removeExchange(chat.id, each.index);

        EXPECT_EQ(textsOf(scope.onlyChat()->messages), each.left);
        EXPECT_FALSE(scope.onlyChat()->error);
    }
}

TEST(ChatLifecycle, EditingTheSecondQuestionKeepsTheFirstExchangeAndStoresTheOldOneAsABranch) {
    ChatScope scope;
    const Conversation chat = twoExchanges(scope, QStringLiteral("1"));
    scope.seed({chat});
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Three.")));
    ChatController &chats = scope.start();
    chats.select(chat.id);
    runTask(chats.loadMessages(chat.id));

    // The last field, 2, is the index of the question being replaced; the other tests leave it
    // empty to add a message at the end. The messages after that index belong to the old version
    // and leave the visible list with it.
    runTask(chats.send(QStringLiteral("Second, edited?"), SendOptions{{}, chat.id, {}, 2}));

    const MessageList &messages = scope.onlyChat()->messages;
    ASSERT_EQ(textsOf(messages), (QStringList{"First?", "One.", "Second, edited?", "Three."}));
    // The edited message holds the older version, and the current one is whatever follows it in
    // the list, so the tail from index 2 is passed in. That makes two branches, the old one in
    // front.
    const std::vector<std::vector<ChatMessage>> branches =
        messages[2].branches(std::vector<ChatMessage>(messages.begin() + 2, messages.end()));
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(textsOf(MessageList(branches.front())), (QStringList{"Second?", "Two."}));
    // The new text "Second, edited?" does not contain "Second?", so a match could only come from
    // the old question.
    EXPECT_FALSE(requestText(scope.server.requests().front()).contains("Second?")) << "the old version is not sent";
}

TEST(ChatLifecycle, DeletingTheSelectedChatClearsTheSelectionAndAnotherKeepsIt) {
    for (const bool selectedOne : {true, false}) {
        SCOPED_TRACE(selectedOne ? "the selected chat" : "another chat");
        ChatScope scope;
        scope.seed({scope.chatOf(QStringLiteral("1")), scope.chatOf(QStringLiteral("2"))});
        ChatController &chats = scope.start();
        chats.select(QStringLiteral("1"));
        // Both chats get a queued message, so the test sees that the deleted chat's message goes
        // and the other one stays.
        chats.queue(QStringLiteral("Later."), {}, QStringLiteral("1"));
        chats.queue(QStringLiteral("Later."), {}, QStringLiteral("2"));
        const QString deleted = selectedOne ? QStringLiteral("1") : QStringLiteral("2");
        const QString kept = selectedOne ? QStringLiteral("2") : QStringLiteral("1");

        chats.deleteChat(deleted);

        ASSERT_EQ(chats.state().conversations.size(), 1u);
        EXPECT_EQ(chats.state().selectedId, selectedOne ? std::nullopt : std::optional<QString>("1"));
        EXPECT_FALSE(chats.state().queuedMessages.contains(deleted));
        EXPECT_TRUE(chats.state().queuedMessages.contains(kept));
        // The controller is stopped before the folder is read through a second store, so it is not
        // writing there at the same time.
        scope.stopController();
        FileConversationStore store(scope.env.root() + QStringLiteral("/chats"));
        EXPECT_EQ(runTask(store.load()).size(), 1u) << "the deleted chat's file is gone";
    }
}

TEST(ChatLifecycle, TheCoordinatorIsMadeOnceAndRenamed) {
    ChatScope scope;
    ChatController &chats = scope.start();
    const QString made = chats.coordinator(QStringLiteral("Agents"));
    // Time moves on between the calls, so the equal ids below can't come from both calls seeing
    // the same moment.
    scope.clock->advance(std::chrono::seconds(1));

    const QString again = chats.coordinator(QStringLiteral("Crew"));

    EXPECT_EQ(again, made);
    ASSERT_EQ(chats.state().conversations.size(), 1u);
    const ConversationPtr chat = scope.onlyChat();
    EXPECT_EQ(chat->title, QStringLiteral("Crew"));
    EXPECT_TRUE(chat->coordinator);
    EXPECT_FALSE(chat->workingDirectory);
    EXPECT_FALSE(chats.state().selectedId) << "the coordinator is not opened";
}

TEST(ChatLifecycle, AnImportedChatGoesFirstUnreadOnceAndClearingForgetsItsAgentSession) {
    ChatScope scope;
    scope.seed({scope.chatOf(QStringLiteral("1"))});
    ChatController &chats = scope.start();
    Conversation imported = twoExchanges(scope, QStringLiteral("2"));
    // The session and the error are set before the import, so that clearing has something to
    // remove.
    imported.agentSessionId = QStringLiteral("session");
    imported.error = QStringLiteral("It broke.");

    chats.importConversation(imported);
    // Same id, new title: the title "Chat 2" checked below shows that the second import was
    // ignored and did not replace the first.
    imported.title = QStringLiteral("Second import");
    chats.importConversation(imported);

    ASSERT_EQ(chats.state().conversations.size(), 2u);
    EXPECT_EQ(chats.state().conversations.front()->title, QStringLiteral("Chat 2"));
    EXPECT_TRUE(chats.state().unreadIds.contains(QStringLiteral("2")));
    // The chat is named here and in the clearing, because an import does not select it.
    chats.queue(QStringLiteral("Later."), {}, QStringLiteral("2"));
    chats.clearMessages(QStringLiteral("2"));
    const ConversationPtr cleared = chats.state().conversation(QStringLiteral("2"));
    EXPECT_TRUE(cleared->messages.empty());
    EXPECT_FALSE(cleared->agentSessionId);
    EXPECT_FALSE(cleared->error);
    EXPECT_FALSE(chats.state().queuedMessages.contains(QStringLiteral("2")));
}

TEST(ChatLifecycle, AChatStartedInTheBackgroundRepliesWithoutBeingOpenedAndEndsUnread) {
    ChatScope scope;
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Done in the background.")));
    ChatController &chats = scope.start();
    BackgroundChat request;
    request.prompt = QStringLiteral("Tidy the notes.");
    request.title = QStringLiteral("Tidy the notes");
    request.folder = scope.project;
    request.autoRunCommands = true;

    // This returns as soon as the reply has been started, so the test then waits for the unread
    // mark before it looks at the answer.
    const std::optional<QString> id = runTask(chats.startInBackground(request));

    ASSERT_TRUE(id);
    ASSERT_TRUE(waitUntil([&] { return chats.state().unreadIds.contains(*id); }, 30000));
    EXPECT_FALSE(chats.state().selectedId);
    const ConversationPtr chat = scope.onlyChat();
    EXPECT_TRUE(chat->autoRunCommands);
    EXPECT_EQ(chat->messages.back().text, QStringLiteral("Done in the background."));
}

TEST(ChatLifecycle, AProposedPlanWaitsForTheUserAndAnswersAndApprovalGoOutWithFixedHiddenPrompts) {
    ChatScope scope;
    Conversation chat = twoExchanges(scope, QStringLiteral("1"));
    chat.planMode = true;
    scope.seed({chat});
    // The server hands these out in order: the plan for the first message, then one answer for the
    // user's choices and one for the approval.
    scope.server.enqueue(anthropicToolUse(1, "proposePlan", Json{{"plan", "1. Pick a database.\n2. Use it."}}));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Postgres it is.")));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Implemented.")));
    ChatController &chats = scope.start();
    runTask(chats.loadMessages(chat.id));
    // A QSignalSpy records only what is emitted after it is made, so it has to exist before the
    // message is sent.
    QSignalSpy ended(&chats, &ChatController::replyEnded);

    runTask(chats.send(QStringLiteral("Plan the storage."), SendOptions{{}, chat.id, {}, {}}));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.front()[1].value<ReplyOutcome>().stop, runtime::AgentStop::awaitingUser)
        << "a proposed plan ends the reply until the user answers";
    // One request means the controller did not go back to the model with the result of
    // proposePlan.
    EXPECT_EQ(scope.server.requests().size(), 1);
    runTask(chats.answerQuestions(chat.id, QStringLiteral("Database: Postgres")));
    runTask(chats.approvePlan(chat.id, QStringLiteral("Implement the plan.")));

    const MessageList &messages = scope.onlyChat()->messages;
    // Four seeded messages and three exchanges of two make ten. The user's messages among the new
    // ones are therefore at 4, 6 and 8.
    ASSERT_EQ(messages.size(), 10u);
    // The chat shows the user's own words in text, while the instruction for the model travels in
    // skillPrompt.
    EXPECT_EQ(messages[6].text, QStringLiteral("Database: Postgres"));
    EXPECT_EQ(messages[6].skillPrompt,
              QStringLiteral("The user answered the questions you asked with `askUserQuestion`, in the message above. "
                             "Carry on with the task, following their answers."));
    EXPECT_EQ(messages[8].skillPrompt,
              QStringLiteral("The user approved the plan you proposed. Implement it now, following its steps; keep a "
                             "task list with `updateTodos` while you work."));
    EXPECT_FALSE(scope.onlyChat()->planMode) << "an approved plan ends plan mode";
    ASSERT_EQ(scope.server.requests().size(), 3);
    EXPECT_TRUE(requestText(scope.server.requests()[1]).contains("answered the questions you asked"));
    // Answering questions does not end plan mode, so the second request still offers the plan
    // tool; only the approval takes it away for the third.
    EXPECT_TRUE(offeredTools(scope.server.requests()[1]).contains("proposePlan"));
    EXPECT_FALSE(offeredTools(scope.server.requests()[2]).contains("proposePlan"))
        << "out of plan mode the plan tool is not offered";
    EXPECT_TRUE(offeredTools(scope.server.requests()[2]).contains("updateTodos"));
}

TEST(ChatLifecycle, AGeneratedUiErrorGoesOutOnceWithTheNextMessage) {
    ChatScope scope;
    scope.seed({twoExchanges(scope, QStringLiteral("1"))});
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Fixed.")));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Fine.")));
    ChatController &chats = scope.start();
    const QString id = QStringLiteral("1");
    runTask(chats.loadMessages(id));
    const Json error{{"error", {{"code", "VALIDATION_FAILED"}, {"surfaceId", "s1"}}}};

    chats.reportUiError(id, error);
    // The same error twice before a message goes out must appear only once in its prompt. The
    // third report, after that message, must add nothing to the next one.
    chats.reportUiError(id, error);
    // This message brings a hidden prompt of its own, which must be kept: the error note comes
    // first, then a blank line, then "Hidden."
    runTask(chats.send(QStringLiteral("Look again."), SendOptions{{}, id, QStringLiteral("Hidden."), {}}));
    chats.reportUiError(id, error);
    runTask(chats.send(QStringLiteral("Thanks."), SendOptions{{}, id, {}, {}}));

    const MessageList &messages = scope.onlyChat()->messages;
    // Four seeded messages and two exchanges make eight, so the two questions sent here are at 4
    // and 6.
    ASSERT_EQ(messages.size(), 8u);
    EXPECT_EQ(messages[4].skillPrompt,
              QStringLiteral("Interfaces you showed ran into errors as they rendered, which the user saw on them; the "
                             "renderer sent the A2UI messages {\"error\":{\"code\":\"VALIDATION_FAILED\",\"surfaceId\":"
                             "\"s1\"}}. If they matter to the task, fix the surface with `updateUi`.\n\nHidden."));
    EXPECT_FALSE(messages[6].skillPrompt) << "an error already sent is not reported again";
}
