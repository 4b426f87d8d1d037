// Whole replies through the chat controller in a real git repository, against the loopback server
// speaking the Anthropic Messages stream: reading, editing with the user's yes or no, stopping,
// queued messages, a missing key, hooks that block, the tool-turn and spend limits, titles, unread
// marks and the transcript's entry events.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "agent/hooks/hook_texts.h"
#include "agent/llm/orchestration/model_config.h"
#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// The tests script a loopback server with answers that are used up in order, send a message
// through the controller, and check the chat state, the requests the server recorded and sometimes
// the files on disk. A model round takes one scripted answer, so a reply with a tool call needs
// one for the call and another for the text after it. Tests that act in the middle of a reply hold
// the task from send(), wait until the reply has reached a known point, act, and only then run the
// task to its end. The number of recorded requests shows that no further round was asked for.
Json readNotes() { return Json{{"path", "notes.txt"}}; }

// An answer whose events come `delayMs` apart, so the reply is still open for a while.
ScriptedResponse slowAnswer(const QString &text, int delayMs) {
    // The delay applies between entries, so with 300 ms and five entries the reply stays open for
    // at least about 1.2 seconds, time enough for a test to queue, rename or select.
    return ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta(text),
                                  eventOf({{"type", "content_block_stop"}, {"index", 0}}), anthropicEnd("end_turn")},
                                 delayMs);
}

Json bodyOf(const RecordedRequest &request) { return Json::parse(request.body.toStdString()); }

// The text of the last user turn a request sent.
QString lastUserText(const RecordedRequest &request) {
    const Json messages = bodyOf(request)["messages"];
    // A request carries the whole conversation with the newest turn last, so the search runs from
    // the back.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if ((*it)["role"] != "user")
            continue;
        const Json &content = (*it)["content"];
        // The content of a turn is either a plain string or a list of blocks, and both forms have
        // to be read.
        if (content.is_string())
            return content.get<QString>();
        QString text;
        // Tool results also travel in user turns, as blocks of another type, and are skipped. If
        // the last user turn holds nothing else, the result is empty text, not the text of an
        // earlier turn.
        for (const Json &block : content)
            if (block.value("type", "") == "text")
                text += block["text"].get<QString>();
        return text;
    }
    return {};
}

// Reads the chat through a store of its own, so the result comes from disk and not from the
// controller's memory. Loading the list and loading a chat's messages are separate steps. Unless
// exactly one chat is stored, an empty conversation comes back, and the caller's check on the
// number of messages then fails.
Conversation reloaded(const QString &folder) {
    FileConversationStore store(folder);
    const std::vector<ConversationPtr> all = runTask(store.load());
    if (all.size() != 1)
        return {};
    return *runTask(store.loadMessages(all.front()));
}

// Looks at all chats, not just the selected one, so it is true only when no reply is running
// anywhere.
bool idle(const ChatController &chats) { return chats.state().generatingIds.empty(); }

TEST(ChatController, AReadThenAnAnswerLeavesTheCallAndItsOutputOnDisk) {
    ChatScope scope;
    scope.server.enqueue(anthropicToolUse(1, "readFile", readNotes()));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("It counts to two.")));
    ChatController &chats = scope.start();
    // The spy has to be connected before the send, or it would miss the signal.
    QSignalSpy ended(&chats, &ChatController::replyEnded);

    runTask(chats.send(QStringLiteral("What is in the notes?")));

    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.front()[1].value<ReplyOutcome>().stop, runtime::AgentStop::answered);
    const ConversationPtr chat = scope.onlyChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title, QStringLiteral("What is in the notes?"));
    EXPECT_EQ(chats.state().selectedId, chat->id);
    EXPECT_EQ(chat->workingDirectory, scope.project);
    // Two model rounds still make one reply: the question is message 0, and message 1 holds both
    // the tool call and the final text.
    ASSERT_EQ(chat->messages.size(), 2u);
    EXPECT_TRUE(chat->messages.front().gitHead) << "the question records where the repository stood";
    const ChatMessage &reply = chat->messages.back();
    EXPECT_EQ(reply.text, QStringLiteral("It counts to two."));
    EXPECT_FALSE(reply.interruption);
    // The numbers are the index of the message and the index of the call within it, both counted
    // from 0.
    EXPECT_EQ(chats.toolCallStatus(chat->id, 1, 0).kind, ToolCallStatus::Kind::done);
    // The controller is stopped before the files are read, so the check sees what a finished run
    // leaves behind.
    scope.stopController();

    const Conversation stored = reloaded(scope.env.root() + "/chats");
    ASSERT_EQ(stored.messages.size(), 2u);
    ASSERT_EQ(stored.messages.back().toolCalls.size(), 1u);
    EXPECT_TRUE(toJsonBytes(*stored.messages.back().toolCalls.front().output).contains("two"));
    EXPECT_EQ(stored.messages.back().text, QStringLiteral("It counts to two."));
}

TEST(ChatController, AnEditWaitsForTheUserAndChangesTheFileOnlyOnYes) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "approved" : "refused");
        ChatScope scope;
        scope.server.enqueue(anthropicToolUse(1, "readFile", readNotes()));
        scope.server.enqueue(
            anthropicToolUse(2, "editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}}));
        scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
        ChatController &chats = scope.start();
        // The task is held here because the reply can't finish until the edit is answered. Running
        // it to the end at this point would wait for an approval that comes only further down.
        QCoro::Task<void> sending = chats.send(QStringLiteral("Count to three."));

        ASSERT_TRUE(waitUntil([&] { return !chats.state().awaitingApprovalIds.empty(); }, 30000));
        const QString id = *chats.state().selectedId;
        // Message 1 is the reply, and call 1 is the edit, since the read before it is call 0.
        const ToolCallStatus waiting = chats.toolCallStatus(id, 1, 1);
        ASSERT_EQ(waiting.kind, ToolCallStatus::Kind::waitingForConfirmation);
        EXPECT_EQ(waiting.approval->call().name(), QStringLiteral("editFile"));
        chats.approveToolCall(yes);
        runTask(std::move(sending));

        const ChatMessage reply = scope.onlyChat()->messages.back();
        // The reply holds two calls in both runs, as a refused call is kept in the transcript too.
        ASSERT_EQ(reply.toolCalls.size(), 2u);
        const QString diff = QString::fromUtf8(scope.repository->git({"diff", "--no-color"}));
        EXPECT_TRUE(chats.state().awaitingApprovalIds.empty());
        if (yes) {
            EXPECT_EQ(chats.toolCallStatus(id, 1, 1).kind, ToolCallStatus::Kind::done);
            ASSERT_TRUE(reply.toolCalls.back().diff);
            // The change the card shows is the change git sees.
            const auto changedLines = [](const QString &text) {
                // Only added and removed lines are kept. The "+++" and "---" file headers are
                // dropped because they begin with the same signs, so the two diffs may differ in
                // headers and context and still agree on the change.
                QStringList lines;
                for (const QString &line : text.split(u'\n'))
                    if ((line.startsWith(u'+') || line.startsWith(u'-')) && !line.startsWith(QStringLiteral("+++")) &&
                        !line.startsWith(QStringLiteral("---")))
                        lines.append(line);
                return lines;
            };
            EXPECT_EQ(changedLines(diff), (QStringList{"-two", "+three"})) << diff.toStdString();
            EXPECT_EQ(changedLines(*reply.toolCalls.back().diff), changedLines(diff));
        } else {
            EXPECT_EQ(chats.toolCallStatus(id, 1, 1).kind, ToolCallStatus::Kind::rejected);
            EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
        }
    }
}

TEST(ChatController, StoppingBeforeAnyOutputDropsTheEmptyReplyAndAfterItMarksTheReplyStopped) {
    for (const bool withOutput : {false, true}) {
        SCOPED_TRACE(withOutput ? "after output" : "before output");
        ChatScope scope;
        if (withOutput) {
            scope.server.enqueue(hangingAnswer(QStringLiteral("Halfway")));
        } else {
            // The server takes the request but sends nothing back, so the reply is open without
            // any output when it is stopped.
            ScriptedResponse silent;
            silent.hangBeforeHeaders = true;
            scope.server.enqueue(silent);
        }
        ChatController &chats = scope.start();
        QCoro::Task<void> sending = chats.send(QStringLiteral("Go."));
        // The two runs wait for different signs. With output, the text must have reached the chat;
        // without it, the arrival of the request is the only sign that the reply has begun.
        if (withOutput)
            ASSERT_TRUE(waitUntil(
                [&] { return scope.onlyChat() && scope.onlyChat()->messages.back().text == QStringLiteral("Halfway"); },
                30000));
        else
            ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));

        chats.stop();
        runTask(std::move(sending));

        EXPECT_TRUE(idle(chats));
        const ConversationPtr chat = scope.onlyChat();
        ASSERT_TRUE(chat);
        if (withOutput) {
            ASSERT_EQ(chat->messages.size(), 2u);
            EXPECT_TRUE(chat->messages.back().stopped);
            EXPECT_EQ(chat->messages.back().text, QStringLiteral("Halfway"));
            EXPECT_FALSE(chat->messages.back().interruption);
        } else {
            // Only the question is left, and it carries no stopped mark, since that mark belongs
            // to a reply.
            ASSERT_EQ(chat->messages.size(), 1u);
            EXPECT_FALSE(chat->messages.front().stopped);
        }
        // A stop by the user is not a failure, so neither run may leave an error on the chat.
        EXPECT_FALSE(chat->error);
    }
}

TEST(ChatController, AQueuedMessageGoesOutAfterAReplyThatEndsButStaysAfterAStop) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "ended alone");
        ChatScope scope;
        if (stopped)
            scope.server.enqueue(hangingAnswer(QStringLiteral("Thinking")));
        else
            scope.server.enqueue(slowAnswer(QStringLiteral("First."), 300));
        scope.server.enqueue(anthropicAnswer(QStringLiteral("Second.")));
        ChatController &chats = scope.start();
        QCoro::Task<void> sending = chats.send(QStringLiteral("One."));
        // The first request must be on its way before the message is queued, so that there is a
        // running reply for it to wait behind.
        ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));
        const QString id = *chats.state().selectedId;
        // The spaces around the text are there to show that queueing trims it.
        chats.queue(QStringLiteral("  Two.  "));
        EXPECT_EQ(chats.state().queuedMessages.find(id)->text, QStringLiteral("Two."));
        if (stopped)
            chats.stop();
        runTask(std::move(sending));

        if (stopped) {
            EXPECT_TRUE(chats.state().queuedMessages.contains(id));
            // The second answer is still waiting in the script, so a queued message sent by
            // mistake would show up as a second request.
            EXPECT_EQ(scope.server.requests().size(), 1);
            continue;
        }
        // The task from send() need not cover the queued message, so the test waits for the second
        // exchange itself. Both conditions are needed, as the fourth message can exist while its
        // text is still arriving.
        ASSERT_TRUE(waitUntil([&] { return scope.onlyChat()->messages.size() == 4 && idle(chats); }, 30000));
        EXPECT_FALSE(chats.state().queuedMessages.contains(id));
        ASSERT_EQ(scope.server.requests().size(), 2);
        EXPECT_EQ(lastUserText(scope.server.requests()[1]), QStringLiteral("Two."));
        EXPECT_EQ(scope.onlyChat()->messages.back().text, QStringLiteral("Second."));
    }
}

TEST(ChatController, WithoutAKeyTheChatIsLeftAloneAndTheErrorNamesTheProvider) {
    ChatScope scope({}, false);
    ChatController &chats = scope.start();

    runTask(chats.send(QStringLiteral("Hello?")));

    // No chat is created for a message that can't be sent, so the error is held by the state as a
    // whole.
    EXPECT_TRUE(chats.state().conversations.empty());
    const auto *missing = dynamic_cast<const llm::MissingApiKeyError *>(chats.state().error.get());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->provider(), AiProvider::anthropic);
    EXPECT_TRUE(scope.server.requests().isEmpty());
}

TEST(ChatController, APromptHookThatBlocksPutsTheChatBackAndShowsWhy) {
    ChatScope scope;
    // The hook reads the prompt from its input. Exit code 2 blocks it and the text on stderr
    // becomes the reason; without a match the script ends with 0 and the prompt goes through, as
    // "Hello." does.
    scope.addHook(QStringLiteral("UserPromptSubmit"),
                  "if grep -q vault; then echo 'Nothing about the vault.' >&2; exit 2; fi\n");
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Hi.")));
    ChatController &chats = scope.start();
    runTask(chats.send(QStringLiteral("Hello.")));
    // This pointer keeps the conversation as it was before the blocked send, for comparison
    // afterwards.
    const ConversationPtr before = scope.onlyChat();
    ASSERT_EQ(before->messages.size(), 2u);

    chats.queue(QStringLiteral("Queued behind."), {}, before->id);
    runTask(chats.send(QStringLiteral("Open the vault."), SendOptions{{}, before->id, {}, {}}));

    const ConversationPtr after = scope.onlyChat();
    EXPECT_EQ(after->messages, before->messages);
    // The error carries both the hook's reason and the blocked prompt, so the user's text is not
    // lost when the chat is put back.
    EXPECT_EQ(after->error,
              hooks::promptBlockedText(QStringLiteral("Nothing about the vault."), QStringLiteral("Open the vault.")));
    EXPECT_EQ(scope.server.requests().size(), 1);
    EXPECT_TRUE(chats.state().queuedMessages.contains(before->id)) << "a blocked send sends nothing queued";
    EXPECT_TRUE(idle(chats));
}

TEST(ChatController, AStopHookThatBlocksSendsItsFeedbackAsTheNextMessage) {
    ChatScope scope;
    // The hook lets a reply end once its input says that a stop hook is already active. Without
    // that first line it would block the second reply as well, and the feedback would go round
    // again and again.
    scope.addHook(QStringLiteral("Stop"),
                  "if grep -q '\"stop_hook_active\": *true'; then exit 0; fi\n"
                  "echo 'Run the tests too.' >&2; exit 2\n");
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Tests pass.")));
    ChatController &chats = scope.start();

    runTask(chats.send(QStringLiteral("Fix it.")));
    // The four messages are the question, the first answer, the hook's feedback sent as a user
    // turn, and the second answer.
    ASSERT_TRUE(waitUntil([&] { return scope.onlyChat()->messages.size() == 4 && idle(chats); }, 30000));

    ASSERT_EQ(scope.server.requests().size(), 2);
    EXPECT_EQ(lastUserText(scope.server.requests()[1]), QStringLiteral("Stop hook feedback:\n\nRun the tests too."));
    EXPECT_EQ(scope.onlyChat()->messages.back().text, QStringLiteral("Tests pass."));
    EXPECT_TRUE(chats.state().queuedMessages.empty());
}

TEST(ChatController, TheToolTurnLimitEndsTheReplyAndMarksIt) {
    // With a limit of 1 the reply ends after its first round of tools, before the model is asked
    // again, so a single scripted answer is enough.
    ChatScope scope([](AiSettings &settings) { settings.maxToolTurns = 1; });
    scope.server.enqueue(anthropicToolUse(1, "readFile", readNotes()));
    ChatController &chats = scope.start();
    QSignalSpy ended(&chats, &ChatController::replyEnded);

    runTask(chats.send(QStringLiteral("Read everything.")));

    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.front()[1].value<ReplyOutcome>().stop, runtime::AgentStop::toolTurnLimit);
    const ChatMessage &reply = scope.onlyChat()->messages.back();
    EXPECT_EQ(reply.toolTurnLimit, 1);
    EXPECT_EQ(reply.toolCalls.size(), 1u);
    EXPECT_FALSE(reply.interruption);
    EXPECT_EQ(scope.server.requests().size(), 1);
}

TEST(ChatController, ASpendLimitOfFiveAtACostOfTwelveThirtyStopsTheReplyAtFifteen) {
    ChatScope scope([](AiSettings &settings) {
        // The limit works in steps of 5 above what the chat has already cost: 12.30 lies between
        // 10 and 15, so this reply may run until 15. The price is per million tokens, so 900
        // tokens at 2000 come to 900 × 2000 / 1,000,000 = 1.80.
        settings.spendLimit = 5;
        // 900 input tokens a round: $1.80 a round.
        settings.modelPrices[QStringLiteral("test-model")] = ModelPrice{2000, 0, std::nullopt};
    });
    Conversation earlier = Conversation::create(QStringLiteral("Earlier"));
    earlier.workingDirectory = scope.project;
    earlier.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Before.")));
    ChatMessage paid(ChatRole::model, QStringLiteral("Costly."));
    paid.cost = 12.30;
    earlier.messages.push_back(paid);
    {
        // The earlier chat is written by a separate store, closed before the controller starts, so
        // the controller finds it as a chat from a previous run.
        FileConversationStore writer(scope.env.root() + QStringLiteral("/chats"));
        runTask(writer.save({std::make_shared<const Conversation>(earlier)}));
    }
    // Three rounds are scripted although two are expected, so the reply ends because of the limit
    // and not because the answers ran out. The costs run 12.30, 14.10, 15.90, and the last is past
    // 15.
    for (int round = 1; round <= 3; ++round)
        scope.server.enqueue(anthropicToolUse(round, "readFile", readNotes()));
    ChatController &chats = scope.start();
    // The earlier cost sits on a message, and messages are loaded apart from the list of chats, so
    // they are loaded before the send.
    runTask(chats.loadMessages(earlier.id));

    runTask(chats.send(QStringLiteral("Keep reading."), SendOptions{{}, earlier.id, {}, {}}));

    // 12.30 + 1.80 is below 15; another round reaches it.
    EXPECT_EQ(scope.server.requests().size(), 2);
    const ChatMessage &reply = scope.onlyChat()->messages.back();
    EXPECT_EQ(reply.spendLimit, 15.0);
    EXPECT_EQ(reply.toolCalls.size(), 2u);
}

TEST(ChatController, ANewChatIsNamedAfterItsFirstReplyUnlessTheUserRenamedItMeanwhile) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "left alone");
        // Without a light model the title is asked of the chat's own model.
        ChatScope scope([](AiSettings &settings) { settings.lightModel.reset(); });
        scope.server.enqueue(slowAnswer(QStringLiteral("Sorted."), 200));
        // The second answer is for the title request, which follows the first reply.
        scope.server.enqueue(anthropicAnswer(QStringLiteral("Sorting Notes")));
        ChatController &chats = scope.start();
        QCoro::Task<void> sending = chats.send(QStringLiteral("Sort the notes."));
        ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));
        const QString id = *chats.state().selectedId;
        if (renamed)
            chats.rename(id, QStringLiteral("Mine"));
        runTask(std::move(sending));
        // The title is asked for in both runs, so the renamed run really has a generated title
        // competing with the user's own.
        ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 2; }, 30000));
        const QString expected = renamed ? QStringLiteral("Mine") : QStringLiteral("Sorting Notes");
        EXPECT_TRUE(waitUntil([&] { return scope.onlyChat()->title == expected; }, 10000))
            << scope.onlyChat()->title.toStdString();
        // In the renamed run the wait above is satisfied at once, since the title is already
        // "Mine". It is therefore checked again after saving, when a late generated title would
        // have had more time to replace it.
        runTask(chats.saved());
        EXPECT_EQ(scope.onlyChat()->title, expected);
    }
}

TEST(ChatController, AReplyIsUnreadOnlyWhenItsChatIsNotOnScreen) {
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "left for the new-chat view" : "stayed");
        ChatScope scope;
        // The answer is slowed so that the user can leave the chat while its reply is still
        // running.
        scope.server.enqueue(slowAnswer(QStringLiteral("Here."), 200));
        ChatController &chats = scope.start();
        QCoro::Task<void> sending = chats.send(QStringLiteral("Hello."));
        ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));
        const QString id = *chats.state().selectedId;
        if (left)
            chats.select(std::nullopt);
        runTask(std::move(sending));
        // The expected mark is the loop value itself: unread after leaving, not unread after
        // staying. Selecting the chat afterwards must clear the mark.
        EXPECT_EQ(chats.state().unreadIds.contains(id), left);
        chats.select(id);
        EXPECT_FALSE(chats.state().unreadIds.contains(id));
    }
}

}  // namespace
