// The user's answers to tool calls through the controller, against the loopback server, real git,
// the file and command tools and the project's settings file: a waiting call on disk, the order in
// which the main agent's and background agents' questions are answered, what allowing all or
// allowing calls like one turns on, and the bookkeeping of background agents.
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "agent/permissions/allow_rules_file.h"
#include "features/chat/chat_activity.h"
#include "features/chat/chat_controller_test_support.h"
#include "features/chat/tool_approvals.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// The path is relative to the test project, whose notes.txt has a line "two" for the edits below
// to change.
Json readNotes() { return Json{{"path", "notes.txt"}}; }

Json editNotes() { return Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}}; }

// Wraps a call in the request form ToolCall reads its name and input from. The tool's name serves
// as the ref too, so two calls of one tool share a ref here.
ToolCall callOf(const char *name, Json input) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", name}, {"name", name}, {"input", std::move(input)}}}};
    return call;
}

bool idle(const ChatController &chats) { return chats.state().generatingIds.empty(); }

// A background agent that asks one question and reports how it was answered.
QCoro::Task<Json> askingAgent(ChatController *chats, QString chatId, ToolCall call, runtime::BackgroundAgentRun run) {
    // The agent asks under its own id, which is how the chat tells its question from those of
    // other agents. The summary returned below is what the tests look for to see which answer
    // arrived.
    QCoro::Task<bool> asking = chats->askBackgroundApproval(chatId, run.agentId, std::move(call));
    const bool yes = co_await asking;
    co_return Json{{"summary", yes ? "allowed" : "refused"}};
}

// Returns the new agent's id. The chat id and the call are captured by value because the agent's
// work goes on after this function has returned.
QString startAskingAgent(ChatController &chats, const QString &chatId, const ToolCall &call) {
    ChatController *held = &chats;
    // The "explore" call is the one that starts the agent; the call it then asks about is the
    // separate one passed in.
    return chats.backgroundAgents(chatId)->start(
        callOf("explore", Json{{"task", "look"}}), QStringLiteral("Looks around"), QStringLiteral("explore"),
        [held, chatId, call](runtime::BackgroundAgentRun run) { return askingAgent(held, chatId, call, run); });
}

// Opens a second store on the same folder, so the result comes from disk and not from the
// controller's memory. Unless there is exactly one chat, an empty conversation comes back, which
// fails the caller's message count.
Conversation storedChat(const QString &folder) {
    FileConversationStore store(folder);
    const std::vector<ConversationPtr> all = runTask(store.load());
    return all.size() == 1 ? *runTask(store.loadMessages(all.front())) : Conversation();
}

}  // namespace

// Questions of the own agent do not queue up within a chat: the second ask settles the first with
// no. Chat 2 has its own question, which stays open until declineAll.
TEST(ToolApprovals, ANewerQuestionAnswersTheOlderNoAndEachIsAnsweredOnce) {
    ToolApprovals approvals;
    const std::shared_ptr<ToolApproval> first = approvals.ask(QStringLiteral("1"), callOf("editFile", editNotes()));
    const std::shared_ptr<ToolApproval> second = approvals.ask(QStringLiteral("1"), callOf("writeFile", {}));
    const std::shared_ptr<ToolApproval> other = approvals.ask(QStringLiteral("2"), callOf("writeFile", {}));

    EXPECT_EQ(first->answer(), false);
    EXPECT_EQ(approvals.pending(QStringLiteral("1")), second);
    // The result tells whether a question was there to answer, so the same call a second time
    // gives false, and the answer already given stays yes.
    EXPECT_TRUE(approvals.answer(QStringLiteral("1"), true));
    EXPECT_FALSE(approvals.answer(QStringLiteral("1"), false)) << "nothing waits any more";
    EXPECT_EQ(second->answer(), true);
    approvals.declineAll();
    EXPECT_EQ(other->answer(), false);
    EXPECT_FALSE(approvals.pending(QStringLiteral("2")));
}

// Questions are asked in the order a, main, b, a2, but main is served first, then a, then b. Agent
// a's second question stands behind b's, as the order goes by question and not by agent.
TEST(ToolApprovals, TheOwnAgentsQuestionComesFirstThenBackgroundOnesInTheOrderAsked) {
    ToolApprovals approvals;
    const QString chat = QStringLiteral("1");
    const std::shared_ptr<ToolApproval> a = approvals.askBackground(chat, QStringLiteral("a"), callOf("writeFile", {}));
    const std::shared_ptr<ToolApproval> main = approvals.ask(chat, callOf("editFile", editNotes()));
    const std::shared_ptr<ToolApproval> b = approvals.askBackground(chat, QStringLiteral("b"), callOf("writeFile", {}));
    const std::shared_ptr<ToolApproval> a2 = approvals.askBackground(chat, QStringLiteral("a"), callOf("editFile", {}));

    EXPECT_EQ(approvals.next(chat), main);
    EXPECT_FALSE(approvals.nextBackgroundAgent(chat)) << "no background agent is named while the own agent asks";
    EXPECT_EQ(approvals.takeNext(chat), main);
    EXPECT_EQ(approvals.nextBackgroundAgent(chat), QStringLiteral("a"));
    EXPECT_EQ(approvals.takeNext(chat), a);
    EXPECT_EQ(approvals.nextBackgroundAgent(chat), QStringLiteral("b"));

    // An agent that ends takes only its own questions with it.
    EXPECT_EQ(approvals.takeBackground(chat, QStringLiteral("a")), std::vector<std::shared_ptr<ToolApproval>>{a2});
    // The first question of a was taken by takeNext and a2 went with its agent, so b alone is
    // left.
    EXPECT_EQ(approvals.next(chat), b);
    approvals.declineAll();
    EXPECT_EQ(b->answer(), false);
    EXPECT_FALSE(approvals.waits(chat));
    EXPECT_EQ(a->answer(), std::nullopt) << "taken out unanswered, it is the caller's to answer";
}

// Follows one chat through a read that needs no approval, an edit that does, and the final answer,
// checking the disk while the edit waits.
TEST(ChatApprovals, AWaitingCallIsOnDiskUnansweredAndTheChatEndsUnread) {
    ChatScope scope;
    // One scripted reply for each request in turn: the read, the edit after the read's result, and
    // the closing text once the edit has run.
    scope.server.enqueue(anthropicToolUse(1, "readFile", readNotes()));
    scope.server.enqueue(anthropicToolUse(2, "editFile", editNotes()));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
    ChatController &chats = scope.start();
    std::vector<ChatActivity> seen;
    // Connected before the chat starts, so no early step is missed. Repeats and the idle state are
    // left out, because the signal fires far more often than the activity changes.
    QObject::connect(&chats, &ChatController::changed, [&] {
        if (chats.state().conversations.empty())
            return;
        const ChatActivity now = activityOf(chats.state(), chats.state().conversations.front()->id);
        if (now != ChatActivity::none && (seen.empty() || seen.back() != now))
            seen.push_back(now);
    });
    // A chat started in the background ends as unread, the last activity expected below.
    BackgroundChat request;
    request.prompt = QStringLiteral("Count to three.");
    request.title = request.prompt;
    request.folder = scope.project;

    const QString id = *runTask(chats.startInBackground(request));
    ASSERT_TRUE(waitUntil([&] { return chats.state().awaitingApprovalIds.contains(id); }, 30000));
    // The state shows the question before the write is done, so pending saves are waited for
    // before the file is read.
    runTask(chats.saved());

    const Conversation onDisk = storedChat(scope.env.root() + QStringLiteral("/chats"));
    // The user's prompt and one reply: the read and the edit are both calls of that same reply,
    // which is why its message holds two.
    ASSERT_EQ(onDisk.messages.size(), 2u);
    const ChatMessage &waiting = onDisk.messages.back();
    ASSERT_EQ(waiting.toolCalls.size(), 2u);
    EXPECT_EQ(waiting.toolCalls.back().name(), QStringLiteral("editFile"));
    EXPECT_FALSE(waiting.toolCalls.back().output) << "the call waits unanswered";
    ASSERT_TRUE(waiting.interruption);
    EXPECT_FALSE(waiting.interruption->error) << "marked as being written";
    EXPECT_EQ(chats.awaitingCall(id)->name(), QStringLiteral("editFile"));

    chats.approveToolCall(true, id);
    ASSERT_TRUE(waitUntil([&] { return chats.state().unreadIds.contains(id); }, 30000));
    // The approval shows as a stop between two stretches of generating, so the yes has to clear
    // the waiting state before the reply ends.
    EXPECT_EQ(seen, (std::vector<ChatActivity>{ChatActivity::generating, ChatActivity::awaitingApproval,
                                               ChatActivity::generating, ChatActivity::unread}));
}

// One question of the main agent and two of background agents wait together. They are answered one
// by one, and afterwards each agent's report must have reached the chat once.
TEST(ChatApprovals, TheMainQuestionGoesBeforeBackgroundOnesWhichGoInOrderAndEveryReportIsDelivered) {
    ChatScope scope;
    scope.server.enqueue(anthropicToolUse(1, "readFile", readNotes()));
    scope.server.enqueue(anthropicToolUse(2, "editFile", editNotes()));
    // Enough answers for the main reply to finish and for each of the two reports to bring on a
    // reply of its own.
    for (int i = 0; i < 3; ++i)
        scope.server.enqueue(anthropicAnswer(QStringLiteral("Noted.")));
    ChatController &chats = scope.start();
    QCoro::Task<void> sending = chats.send(QStringLiteral("Count to three."));
    ASSERT_TRUE(waitUntil([&] { return !chats.state().awaitingApprovalIds.empty(); }, 30000));
    const QString id = *chats.state().selectedId;
    // Both agents start only once the edit is waiting, so the main question is there first and
    // theirs line up behind it as "make a", then "make b".
    const QString first = startAskingAgent(chats, id, callOf("runTerminalCommand", Json{{"command", "make a"}}));
    const QString second = startAskingAgent(chats, id, callOf("runTerminalCommand", Json{{"command", "make b"}}));

    EXPECT_FALSE(chats.state().backgroundApprovals.contains(id)) << "the main agent's question shows first";
    EXPECT_EQ(chats.awaitingCall(id)->name(), QStringLiteral("editFile"));
    // No id is given, so the answer goes to the selected chat. The state has moved on to the next
    // question by the time the call returns, and the checks between the answers need no waiting.
    chats.approveToolCall(true);
    EXPECT_EQ(*chats.state().backgroundApprovals.find(id), first);
    EXPECT_EQ(chats.awaitingCall(id)->input()["command"], "make a");
    chats.approveToolCall(true);
    EXPECT_EQ(*chats.state().backgroundApprovals.find(id), second);
    chats.approveToolCall(true);
    EXPECT_FALSE(chats.state().awaitingApprovalIds.contains(id));
    EXPECT_FALSE(chats.state().backgroundApprovals.contains(id));
    runTask(std::move(sending));

    // Gathers the agent ids from the messages in order. Comparing the whole list catches a lost
    // report, one delivered twice and a swapped order alike.
    ASSERT_TRUE(waitUntil(
        [&] {
            QStringList delivered;
            for (const ChatMessage &message : scope.onlyChat()->messages)
                for (const AgentReport &report : message.agentReports)
                    delivered.append(report.agentId);
            return delivered == QStringList{first, second} && idle(chats);
        },
        30000));
    // Both agents must have received yes; an answer that went to the wrong question would leave
    // one of them without this result.
    for (const runtime::BackgroundAgent &agent : *chats.state().backgroundAgents.find(id))
        EXPECT_EQ(agent.result, (Json{{"summary", "allowed"}}));
}

// Runs the same conversation with a patch and with a shell command, since allowAllToolCalls
// chooses its setting by the kind of call that waits.
TEST(ChatApprovals, AllowingAllTurnsOnAcceptEditsForAFileChangeAndAutoRunForACommand) {
    // Each case names the tool and its input, the two settings expected afterwards, and a file
    // with a piece of text it must contain once the call has run.
    const struct {
        const char *tool;
        Json input;
        bool acceptEdits;
        bool autoRun;
        const char *file;
        const char *holds;
    } cases[] = {
        {"applyPatch",
         Json{{"patch", "*** Begin Patch\n*** Update File: notes.txt\n@@\n one\n-two\n+three\n*** End Patch"}}, true,
         false, "notes.txt", "three"},
        {"runTerminalCommand", Json{{"command", "sort -no sorted.txt notes.txt"}}, false, true, "sorted.txt", "two"},
    };
    // Each case gets a scope of its own, so a setting turned on by the first cannot make the
    // second pass unasked.
    for (const auto &each : cases) {
        SCOPED_TRACE(each.tool);
        ChatScope scope;
        // A file is read before it is changed.
        scope.server.enqueue(anthropicToolUse(1, "readFile", readNotes()));
        // This is the call that asks; its approval below is the only one given, and the send can
        // finish only if nothing else waits.
        scope.server.enqueue(anthropicToolUse(2, each.tool, each.input));
        scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
        ChatController &chats = scope.start();
        QCoro::Task<void> sending = chats.send(QStringLiteral("Go ahead."));
        ASSERT_TRUE(waitUntil([&] { return !chats.state().awaitingApprovalIds.empty(); }, 30000));

        chats.allowAllToolCalls();
        runTask(std::move(sending));

        const ConversationPtr chat = scope.onlyChat();
        // Both settings are checked each time, so turning on the wrong one fails as well as
        // turning on none.
        EXPECT_EQ(chat->acceptEdits, each.acceptEdits);
        EXPECT_EQ(chat->autoRunCommands, each.autoRun);
        // The file shows that the approved call really ran: the patch puts "three" into notes.txt,
        // and the sort writes its output, with "two" in it, to sorted.txt.
        QFile file(scope.project + u'/' + QString::fromLatin1(each.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(each.holds));
    }
}

// The first mkdir is allowed together with calls like it, and the second, with another argument,
// has to run without a question.
TEST(ChatApprovals, AllowingCallsLikeOneKeepsTheRuleInTheProjectAndTheNextSuchCallRunsUnasked) {
    ChatScope scope;
    // A rule for the program covers the next call; an option that writes files (sort -o) would still ask.
    scope.server.enqueue(anthropicToolUse(1, "runTerminalCommand", Json{{"command", "mkdir first"}}));
    scope.server.enqueue(anthropicToolUse(2, "runTerminalCommand", Json{{"command", "mkdir second"}}));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Made both.")));
    ChatController &chats = scope.start();
    int asked = 0;
    bool waiting = false;
    // Connected before the message is sent, so the first question is counted too.
    QObject::connect(&chats, &ChatController::changed, [&] {
        const bool now = !chats.state().awaitingApprovalIds.empty();
        // Adds one only when the chat goes from not waiting to waiting; further signals during the
        // same question add nothing.
        asked += now && !waiting;
        waiting = now;
    });
    QCoro::Task<void> sending = chats.send(QStringLiteral("Make two folders."));
    ASSERT_TRUE(waitUntil([&] { return waiting; }, 30000));

    // Comes back only when the rule is written to the project, so the file can be read below
    // without waiting for it.
    runTask(chats.allowToolCallsLikeIt());
    runTask(std::move(sending));

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFile::exists(scope.project + "/first"));
    EXPECT_TRUE(QFile::exists(scope.project + "/second"));
    // The rule keeps the program and drops its argument: "mkdir first" becomes Bash(mkdir:*),
    // which is why "mkdir second" matches.
    EXPECT_EQ(runTask(permissions::projectAllowRules(scope.project)), QStringList{"Bash(mkdir:*)"});

    // Removal takes the rule's exact text, as the project lists it.
    runTask(chats.removeAllowRule(scope.project, QStringLiteral("Bash(mkdir:*)")));
    EXPECT_TRUE(runTask(permissions::projectAllowRules(scope.project)).isEmpty());
}

// No reply runs here: the question comes from a background agent, and allowComputerApp finds it
// because the chat's own agent has none waiting.
TEST(ChatApprovals, AComputerAppAllowedForGoodIsKeptInTheSettings) {
    ChatScope scope;
    scope.seed({scope.chatOf(QStringLiteral("1"))});
    ChatController &chats = scope.start();
    // allowComputerApp takes no chat id and works on the selected chat.
    chats.select(QStringLiteral("1"));
    const QString agent = startAskingAgent(chats, QStringLiteral("1"),
                                           callOf("computer", Json{{"action", "click"}, {"app", " Safari.app "}}));

    runTask(chats.allowComputerApp());

    // The call said " Safari.app ", so the setting holds the name without the spaces and the
    // ending.
    EXPECT_TRUE(scope.settings->settings().computerUseApps.contains(QStringLiteral("Safari")));
    EXPECT_FALSE(chats.state().awaitingApprovalIds.contains(QStringLiteral("1")));
    // The agent ends in its own time after the yes, so its result is waited for.
    EXPECT_TRUE(waitUntil(
        [&] {
            return (*chats.backgroundAgents(QStringLiteral("1")))[agent]->result == Json{{"summary", "allowed"}};
        },
        5000));
}

// The chat has no reply running when the agent ends, so its report must start one by itself. The
// same agent is then used to check when it may be removed and where its token use is counted.
TEST(ChatApprovals, AFinishedAgentWakesAnIdleChatWithItsReportAndItsUsageLandsOnTheLastReply) {
    ChatScope scope;
    Conversation chat = scope.chatOf(QStringLiteral("1"));
    chat.messages = {ChatMessage(ChatRole::user, QStringLiteral("Hi.")),
                     ChatMessage(ChatRole::model, QStringLiteral("Hello."))};
    scope.seed({chat});
    scope.server.enqueue(anthropicAnswer(QStringLiteral("The agent was refused.")));
    ChatController &chats = scope.start();
    chats.select(chat.id);
    // The two seeded messages are loaded first, so the report and the reply to it land at indexes
    // 2 and 3.
    runTask(chats.loadMessages(chat.id));
    const QString agent = startAskingAgent(chats, chat.id, callOf("runTerminalCommand", Json{{"command", "make"}}));

    // The agent is still waiting for its answer and so counts as running; the request to remove it
    // has no effect.
    chats.removeBackgroundAgent(agent);
    EXPECT_EQ(chats.state().selectedBackgroundAgents().size(), 1u) << "a running agent stays";
    chats.approveToolCall(false);
    // Four messages are the two seeded ones, the one that carries the report, and the reply.
    // Waiting for idle as well makes sure that the reply is complete.
    ASSERT_TRUE(waitUntil([&] { return scope.onlyChat()->messages.size() == 4 && idle(chats); }, 30000));

    const MessageList &messages = scope.onlyChat()->messages;
    ASSERT_EQ(messages[2].agentReports.size(), 1u);
    EXPECT_EQ(messages[2].agentReports.front().agentId, agent);
    // A refused call does not make the agent fail: it ran to its end and reports the refusal as
    // its result.
    EXPECT_EQ(messages[2].agentReports.front().status, QStringLiteral("completed"));
    // The message that wakes the chat has no text, only the report.
    EXPECT_TRUE(messages[2].text.isEmpty());
    EXPECT_EQ(messages[3].text, QStringLiteral("The agent was refused."));
    // A reply without usage counts as zero, so the sum below holds either way.
    const TokenUsage before = messages[3].usage.value_or(TokenUsage());
    // The agent's usage is added to what the last reply already has; replacing it would fail the
    // comparison wherever that reply has usage of its own.
    chats.addBackgroundUsage(chat.id, TokenUsage{1, 2, 3, 4});
    EXPECT_EQ(scope.onlyChat()->messages[3].usage, (before + TokenUsage{1, 2, 3, 4}));

    // The same call that did nothing while the agent was running now takes it off the list.
    chats.removeBackgroundAgent(agent);
    EXPECT_TRUE(chats.state().selectedBackgroundAgents().empty()) << "ended and reported, it goes";
}
