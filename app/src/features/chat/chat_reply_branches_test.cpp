// Versions of a reply through the controller, on chats an earlier run left on disk and replies from
// the loopback server: retrying twice and after an unanswered question, editing the first question
// and one that invoked a skill, switching to the version shown or to none, forking at the last
// message, carrying on only after a limit stop, and everything held off while the chat is busy.
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// Drives retry, edit, version switch, fork and continue on a chat whose messages come from disk,
// and checks the messages, versions and server requests that result. Each test builds a Seeded
// chat, queues the answers it needs, runs a controller action and then reads the controller's
// state again. An answer has to be queued before the action that asks for it. The seeded chat
// starts with an outside session, so a test can tell an action that begins a new session from one
// that carries on with the old.
ChatMessage said(ChatRole role, const QString &text) { return ChatMessage(role, text); }

// Reduces messages to their texts, so a comparison made with it says nothing of roles, hidden
// prompts or versions; tests that care about those check them separately.
QStringList textsOf(const std::vector<ChatMessage> &messages) {
    QStringList texts;
    for (const ChatMessage &message : messages)
        texts.append(message.text);
    return texts;
}

QStringList textsOf(const MessageList &messages) { return textsOf(messages.toVector()); }

// Every version at the message `index`, in order, each as its texts.
std::vector<QStringList> versionsAt(const MessageList &messages, qsizetype index) {
    // The version on show lives in the list itself and not among those stored on the message, so
    // branches() is handed everything from `index` to the end to put in its place. `index` has to
    // name an existing message.
    const std::vector<ChatMessage> tail(messages.begin() + index, messages.end());
    std::vector<QStringList> versions;
    for (const std::vector<ChatMessage> &version : messages[std::size_t(index)].branches(tail))
        versions.push_back(textsOf(version));
    return versions;
}

struct Seeded {
    ChatScope scope;
    ChatController *chats = nullptr;
    QString id = QStringLiteral("1");

    // The chat on disk, then the controller with its messages read.
    explicit Seeded(std::vector<ChatMessage> messages, const std::function<void(Conversation &)> &change = {}) {
        Conversation chat = scope.chatOf(id);
        chat.messages = messages;
        chat.agentSessionId = QStringLiteral("session");
        chat.agentSessionCost = 0.5;
        // Runs after the defaults above, so a test can override them as well as add to them.
        if (change)
            change(chat);
        // The chat has to be on disk before the controller starts, because the controller is meant
        // to find it there as if left by an earlier run.
        scope.seed({chat});
        chats = &scope.start();
        runTask(chats->loadMessages(id));
    }
    // Looks the chat up again on each call, so it shows the state after the latest action. A test
    // that compares before and after has to take a copy first.
    const Conversation &chat() const { return *chats->state().conversation(id); }
    const MessageList &messages() const { return chat().messages; }
};

// The question is at index 0 and the reply at index 1, so versions made by a retry hang on message
// 1.
std::vector<ChatMessage> exchange() {
    return {said(ChatRole::user, QStringLiteral("Fix it.")), said(ChatRole::model, QStringLiteral("Attempt one."))};
}

}  // namespace

TEST(ReplyBranches, RetryingTwiceKeepsThreeVersionsAndEachShowsItsOwnAttempt) {
    Seeded s(exchange());
    s.scope.server.enqueue(anthropicAnswer(QStringLiteral("Attempt two.")));
    s.scope.server.enqueue(anthropicAnswer(QStringLiteral("Attempt three.")));

    runTask(s.chats->retry(s.id));
    EXPECT_FALSE(s.chat().agentSessionId) << "a new version of the reply is a new outside session";
    runTask(s.chats->retry(s.id));

    ASSERT_EQ(textsOf(s.messages()), (QStringList{"Fix it.", "Attempt three."}));
    const std::vector<QStringList> three{{"Attempt one."}, {"Attempt two."}, {"Attempt three."}};
    EXPECT_EQ(versionsAt(s.messages(), 1), three);
    // Versions count from 0 in the order they were made, so 2 is the third attempt, the one just
    // received.
    EXPECT_EQ(s.messages()[1].branchIndex, 2);
    // Starting from version 2 on show, this jumps back to the first, steps up through the others
    // and jumps back again. Each switch has to store the version it leaves and bring out the one
    // asked for without changing their order.
    for (const qint64 branch : {0, 1, 2, 0}) {
        s.chats->switchBranch(s.id, 1, branch);
        EXPECT_EQ(textsOf(s.messages()), (QStringList{"Fix it.", three[std::size_t(branch)].front()}))
            << "version " << branch;
        EXPECT_EQ(versionsAt(s.messages(), 1), three) << "switching loses no version";
    }
    // Waits for the controller's writes, since the second store below reads the same folder. The
    // last switch left version 0 on show, so the saved order is checked with a version other than
    // the newest current.
    runTask(s.chats->saved());
    FileConversationStore store(s.scope.env.root() + QStringLiteral("/chats"));
    const std::vector<ConversationPtr> listed = runTask(store.load());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(versionsAt(runTask(store.loadMessages(listed.front()))->messages, 1), three) << "as saved";
}

TEST(ReplyBranches, RetryingAnUnansweredQuestionAnswersItWithoutAVersionAndKeepsTheSession) {
    Seeded s({said(ChatRole::user, QStringLiteral("Hello?"))});
    s.scope.server.enqueue(anthropicAnswer(QStringLiteral("Hi.")));

    runTask(s.chats->retry(s.id));

    EXPECT_EQ(textsOf(s.messages()), (QStringList{"Hello?", "Hi."}));
    // The count includes the message itself, so 1 means there is no other version. There was no
    // earlier reply to set aside, and the session can simply go on.
    EXPECT_EQ(s.messages()[1].branchCount(), 1);
    EXPECT_EQ(s.chat().agentSessionId, QStringLiteral("session"));
    EXPECT_EQ(s.chats->state().selectedId, s.id);
}

TEST(ReplyBranches, EditingTheFirstQuestionStoresTheWholeOldConversationAsAVersion) {
    Seeded s({said(ChatRole::user, QStringLiteral("One?")), said(ChatRole::model, QStringLiteral("1.")),
              said(ChatRole::user, QStringLiteral("Two?")), said(ChatRole::model, QStringLiteral("2."))});
    s.scope.server.enqueue(anthropicAnswer(QStringLiteral("Uno.")));

    runTask(s.chats->editMessage(s.id, 0, QStringLiteral("Uno?")));

    EXPECT_EQ(textsOf(s.messages()), (QStringList{"Uno?", "Uno."}));
    // Versions hang on the edited message and each runs to the end of its conversation, so they
    // may differ in length: four messages in the old one, two in the new.
    const std::vector<QStringList> versions{{"One?", "1.", "Two?", "2."}, {"Uno?", "Uno."}};
    EXPECT_EQ(versionsAt(s.messages(), 0), versions);
    EXPECT_FALSE(s.chat().agentSessionId);
    // This text occurs only in the old version, so its absence shows that the request was built
    // from the new line alone.
    EXPECT_FALSE(QString::fromUtf8(s.scope.server.requests().front().body).contains("Two?"));
}

TEST(ReplyBranches, AnEditDropsTheSkillTheOldTextInvokedButKeepsAnyOtherHiddenPrompt) {
    struct Case {
        const char *name;
        // Both cases put this text in the same field, skillPrompt, under the same visible
        // question. What the hidden text itself says is the only thing that can decide whether it
        // survives the edit.
        QString hidden;
        bool kept;
    };
    const Case cases[] = {
        {"a skill", QStringLiteral("<skill name=\"review\">Review the diff.</skill>"), false},
        {"an answer prompt", QStringLiteral("Carry on with the task."), true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ChatMessage question = said(ChatRole::user, QStringLiteral("/review now"));
        question.skillPrompt = each.hidden;
        Seeded s({question, said(ChatRole::model, QStringLiteral("Reviewed."))});
        s.scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));

        runTask(s.chats->editMessage(s.id, 0, QStringLiteral("Look again")));

        ASSERT_EQ(textsOf(s.messages()), (QStringList{"Look again", "Done."}));
        EXPECT_EQ(s.messages()[0].skillPrompt, each.kept ? std::optional<QString>(each.hidden) : std::nullopt);
        // Twelve characters of the skill text are `<skill name=`, which ends just before a quote.
        // JSON escapes quotes, so a longer piece could not be found in the request body as it
        // stands here.
        EXPECT_EQ(QString::fromUtf8(s.scope.server.requests().front().body).contains(each.hidden.left(12)), each.kept);
    }
}

TEST(ReplyBranches, EditingOnlyTakesAUserMessage) {
    Seeded s(exchange());
    const MessageList before = s.messages();
    // Index 1 is the model's reply, and 5 lies past the end of the two messages.
    runTask(s.chats->editMessage(s.id, 1, QStringLiteral("Not a question")));
    runTask(s.chats->editMessage(s.id, 5, QStringLiteral("Nothing there")));
    EXPECT_EQ(s.messages(), before);
    EXPECT_TRUE(s.scope.server.requests().isEmpty());
}

TEST(ReplyBranches, SwitchingToTheVersionShownOrToNoneChangesNothing) {
    ChatMessage question = said(ChatRole::user, QStringLiteral("Q"));
    const std::vector<ChatMessage> first{said(ChatRole::user, QStringLiteral("Q")),
                                         said(ChatRole::model, QStringLiteral("A1"))};
    // One version is stored and index 1 is on show, so the message has two versions, 0 and 1.
    Seeded s({question.withBranches({first}, 1), said(ChatRole::model, QStringLiteral("A2"))});
    const std::shared_ptr<const ChatState> before = s.chats->snapshot();
    for (const auto &[index, branch] : std::vector<std::pair<qsizetype, qint64>>{{0, 1}, {0, 2}, {0, -1}, {5, 0}}) {
        s.chats->switchBranch(s.id, index, branch);
        // Compares the pointers, not the contents: a refused switch must not even publish a new
        // state that is equal to the old.
        EXPECT_EQ(s.chats->snapshot(), before) << index << " " << branch;
    }
    EXPECT_EQ(s.chat().agentSessionId, QStringLiteral("session")) << "nothing changed, so the session stays";
    s.chats->switchBranch(s.id, 0, 0);
    EXPECT_EQ(textsOf(s.messages()), (QStringList{"Q", "A1"}));
    EXPECT_FALSE(s.chat().agentSessionId);
}

TEST(ReplyBranches, AForkAtTheLastMessageHoldsTheCurrentLineWithoutVersionsAndIsSelected) {
    ChatMessage question = said(ChatRole::user, QStringLiteral("Q"));
    const std::vector<ChatMessage> old{said(ChatRole::user, QStringLiteral("Q")),
                                       said(ChatRole::model, QStringLiteral("Old"))};
    Seeded s({question.withBranches({old}, 1), said(ChatRole::model, QStringLiteral("New"))}, [](Conversation &chat) {
        chat.acceptEdits = true;
        chat.pinned = true;
        chat.agentOptions = TextMap{{QStringLiteral("mode"), QStringLiteral("fast")}};
    });
    s.scope.clock->advance(std::chrono::seconds(5));

    const std::optional<QString> forked = s.chats->fork(s.id, 1, QStringLiteral("Chat 1 (branch)"));

    ASSERT_TRUE(forked);
    // The fork's id is the test clock's time in microseconds, which has not been advanced since
    // the call.
    EXPECT_EQ(*forked, QString::number(s.scope.clock->nowMicroseconds()));
    EXPECT_EQ(s.chats->state().selectedId, forked);
    const ConversationPtr copy = s.chats->state().conversations.front();
    EXPECT_EQ(copy->id, *forked);
    EXPECT_EQ(copy->title, QStringLiteral("Chat 1 (branch)"));
    // The fork takes the messages up to and including index 1, in the version on show; the stored
    // "Old" reply stays behind.
    EXPECT_EQ(textsOf(copy->messages), (QStringList{"Q", "New"}));
    for (const ChatMessage &message : copy->messages)
        EXPECT_EQ(message.branchCount(), 1);
    EXPECT_EQ(copy->workingDirectory, s.scope.project);
    EXPECT_TRUE(copy->acceptEdits);
    EXPECT_FALSE(copy->pinned);
    EXPECT_FALSE(copy->agentSessionId);
    EXPECT_EQ(copy->agentOptions, s.chat().agentOptions);
    EXPECT_EQ(s.messages()[0].branchCount(), 2) << "the source keeps its versions";
    // With two messages the valid indexes are 0 and 1, so both calls here are refused with an
    // empty result.
    EXPECT_FALSE(s.chats->fork(s.id, 2, QStringLiteral("past the end")));
    EXPECT_FALSE(s.chats->fork(s.id, -1, QStringLiteral("before the start")));
}

TEST(ReplyBranches, ContinuingCarriesOnOnlyAReplyThatStoppedAtALimit) {
    struct Case {
        const char *name;
        std::function<void(ChatMessage &)> mark;
        bool carriesOn;
    };
    const Case cases[] = {
        {"tool-turn limit", [](ChatMessage &reply) { reply.toolTurnLimit = 4; }, true},
        {"spend limit", [](ChatMessage &reply) { reply.spendLimit = 5.0; }, true},
        {"an ordinary end", [](ChatMessage &) {}, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ChatMessage reply = said(ChatRole::model, QStringLiteral("Part one."));
        each.mark(reply);
        Seeded s({said(ChatRole::user, QStringLiteral("Go.")), reply});
        // Queued for the ordinary end too, where it must stay unused: that case expects no request
        // at all.
        s.scope.server.enqueue(anthropicAnswer(QStringLiteral(" Part two.")));

        runTask(s.chats->continueReply(s.id));

        EXPECT_EQ(s.scope.server.requests().size(), each.carriesOn ? 1 : 0);
        ASSERT_EQ(s.messages().size(), 2u) << "the reply goes on in the same message";
        const ChatMessage &last = s.messages().back();
        // Carrying on clears the limit mark. If it stayed, the finished reply would still look
        // like one that stopped early.
        EXPECT_FALSE(last.toolTurnLimit);
        EXPECT_FALSE(last.spendLimit);
        EXPECT_EQ(last.text.contains(QStringLiteral("Part two.")), each.carriesOn) << last.text.toStdString();
        EXPECT_EQ(s.chat().agentSessionId, QStringLiteral("session"));
    }
}

TEST(ReplyBranches, NothingChangesVersionsWhileTheChatIsBusy) {
    Seeded s(exchange());
    s.scope.server.enqueue(hangingAnswer(QStringLiteral("...")));
    QCoro::Task<void> running = s.chats->retry(s.id);
    // The request has reached the server and its answer hangs, so the chat is certain to be busy
    // for the calls below.
    ASSERT_TRUE(waitUntil([&] { return s.scope.server.requests().size() == 1; }, 30000));
    const MessageList during = s.messages();

    runTask(s.chats->retry(s.id));
    runTask(s.chats->editMessage(s.id, 0, QStringLiteral("Other")));
    s.chats->switchBranch(s.id, 1, 0);
    EXPECT_FALSE(s.chats->fork(s.id, 0, QStringLiteral("fork")));

    EXPECT_EQ(textsOf(s.messages()), textsOf(during));
    EXPECT_EQ(s.chats->state().conversations.size(), 1u);
    EXPECT_EQ(s.scope.server.requests().size(), 1);
    // The reply would not end by itself. It has to be stopped before the task is waited for, and
    // finished before the chat goes out of scope.
    s.chats->stop(s.id);
    runTask(std::move(running));
}
