// Whole replies written by `pelto-tools reply` in a real git repository against the loopback model
// server, which replays what the Anthropic Messages and OpenAI Responses servers stream. The scripted
// model lists the files, greps, reads and edits a file (the test answers the approval), runs a command inside
// bubblewrap and asks for an `rm` that the project's bash hook blocks, then answers. The test checks
// what the server was sent, the files on disk and the chat the store kept; and a driver killed with
// SIGKILL while the answer streams leaves a chat that reloads whole, marked as cut while writing.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

#include "agent/runtime/available_sandbox.h"
#include "features/chat/file_conversation_store.h"
#include "testing/git_test_repository.h"
#include "testing/loopback_http_server.h"
#include "testing/model_streams.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::TestEnvironment;
using testing_support::waitUntil;
using namespace testing_support;

namespace {

// An upper bound for each wait on the driver, in milliseconds. The last test counts on its size:
// its `sleep 100` would take 100 seconds if it really ran, longer than the 90 allowed here.
constexpr int kRunLimitMs = 90000;

// Writes a file in the project, then tries to change git's configuration, which the sandbox keeps
// read-only; it says which way that went.
const char kSandboxedCommand[] =
    "echo built > built.txt && { echo '[tampered]' >> .git/config 2>/dev/null && echo config-written || echo "
    "config-refused; }";

// One tool call as the model would send it: the tool's name on the wire and the arguments, which
// the stream builders turn into either provider's format.
struct Round {
    const char *name;
    Json input;
};

// What the scripted model asks for, one tool call per round, before it answers.
std::vector<Round> toolRounds() {
    // The order and the number of rounds are built into the tests. Round k's result travels in
    // request k (counting requests from 0), so the grep's is in request 2 and the blocked `rm`'s
    // in request 6, and the sandboxed command is `toolCalls[4]` in the stored reply. Moving or
    // adding a round means changing those indices too.
    return {
        {"listDirectory", Json{{"path", "."}}},
        {"grep", Json{{"pattern", "banana"}}},
        {"readFile", Json{{"path", "notes.txt"}}},
        {"editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}}},
        {"runTerminalCommand", Json{{"command", kSandboxedCommand}}},
        {"runTerminalCommand", Json{{"command", "rm gone.txt"}}},
    };
}

// Has to stay word for word the reason that the hook in the copied project gives, since the tests
// look for it in the event lines, the stored chat and the request that follows.
const char kHookReason[] = "rm is not allowed in this project; move files to trash/ instead.";

// Returns the parsed body by value, so a caller that keeps a reference into it has to hold the
// body in a local variable first, as the loops over the requests do.
Json bodyOf(const testing_support::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }

// The requests of the reply itself: a new chat is also given a title once its reply has ended,
// which the driver may or may not have asked for by the time it exits.
QList<RecordedRequest> replyRequests(const LoopbackHttpServer &server) {
    // Title requests are recognised by their wording in the body. Leaving them out makes the count
    // exact and keeps index k in step with round k; with them in, the count would depend on how
    // fast the driver exits.
    QList<RecordedRequest> kept;
    for (const RecordedRequest &request : server.requests())
        if (!request.body.contains("Write a title for the conversation"))
            kept.append(request);
    return kept;
}

// Serves both wire formats, because each puts a tool's name at the top level of its entry. A body
// without tools gives an empty list and a nameless tool an empty string, so a wrong shape fails an
// expectation instead of throwing.
QStringList toolNamesIn(const Json &body) {
    QStringList names;
    for (const Json &tool : body.value("tools", Json::array()))
        names.append(tool.value("name", Json("")).get<QString>());
    return names;
}

// The driver as a child process: its event lines as they come, approvals answered by `answer` (or
// left waiting when it gives none).
class DriverRun {
public:
    // The answer callback is stored and the signal connected before the process starts, so the
    // first line of output already finds both in place. The connected lambda holds `this`, which
    // ties the object to its address.
    DriverRun(const QStringList &arguments, std::function<std::optional<bool>(const QString &question)> answer)
        : answer_(std::move(answer)) {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { takeOutput(); });
        // The driver is looked for beside the test's own executable, so both have to be built into
        // the same directory.
        process_.start(QCoreApplication::applicationDirPath() + "/pelto-tools", arguments);
    }
    // A failed ASSERT leaves a test early with the driver perhaps still waiting for an answer or a
    // stream, so it is stopped here. Waiting inside the destructor's body matters: output arriving
    // during the wait can still call takeOutput, which needs `buffer_`, and that member is
    // destroyed before `process_`.
    ~DriverRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The wait has to keep Qt's events running, because takeOutput is called from a signal and it
    // is what answers the approvals. A wait that blocked them would leave the driver stuck at its
    // first question. False means the limit passed.
    bool finished(int limitMs = kRunLimitMs) {
        return waitUntil([this] { return process_.state() == QProcess::NotRunning; }, limitMs);
    }
    // Searches all lines since the start, not just new ones, so a line that came before the call
    // counts at once. Two calls in a row therefore don't prove that the second line came after the
    // first.
    bool sawLine(const std::function<bool(const QString &)> &test, int limitMs = kRunLimitMs) {
        return waitUntil([&] { return std::any_of(lines.begin(), lines.end(), test); }, limitMs);
    }
    // SIGKILL can't be caught, so the driver gets no chance to save or tidy up, and the disk holds
    // just what it had written by then. Call this only while the driver runs: processId() is 0
    // afterwards, and kill() with 0 signals the test's own process group. The wait that follows
    // makes sure the process is gone before the chat is read.
    void killHard() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        finished(10000);
    }
    // Has a meaning only after finished() has returned true.
    int exitCode() const { return process_.exitCode(); }
    // Reading empties the process's buffer, so a second call returns just what was written since
    // the first.
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }
    QString transcript() const { return lines.join(u'\n'); }

    // Each complete line of standard output in order of arrival, the approval questions included.
    QStringList lines;
    // The approval questions alone, without their "approve? " prefix, in the order they were
    // asked.
    QStringList questions;

private:
    void takeOutput() {
        // Output comes in pieces of any size, so bytes collect here until a newline completes a
        // line. "approve? edit" followed by "File notes.txt\n" gives one line, after the second
        // piece. Decoding whole lines only also keeps a UTF-8 character split between two pieces
        // intact.
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer_.left(end));
            buffer_.remove(0, end + 1);
            lines.append(line);
            if (line.startsWith(QStringLiteral("approve? "))) {
                // 9 is the length of "approve? " with its space, so "approve? editFile notes.txt"
                // becomes "editFile notes.txt".
                const QString question = line.mid(9);
                questions.append(question);
                // The condition asks whether there is an answer, not whether it is yes: a `false`
                // still gets in and writes "no".
                if (const std::optional<bool> yes = answer_(question))
                    process_.write(*yes ? "yes\n" : "no\n");
            }
        }
    }

    std::function<std::optional<bool>(const QString &)> answer_;
    QProcess process_;
    // The start of a line whose newline hasn't arrived yet.
    QByteArray buffer_;
};

// Has a fresh process print the chat, so what it shows can only have come from disk. A failure
// comes back as a one-line list, which makes the caller's comparison fail and print the reason.
QStringList chatShow(const QString &chats, const QString &id) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/pelto-tools", {"chat-show", chats, id});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("chat-show failed: ") + QString::fromUtf8(process.readAllStandardError())};
    // Skipping empty parts drops the one after the last newline, and would drop blank lines inside
    // a message too. A line such as "  text " with nothing after it survives, because it still
    // holds spaces.
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own repository,
// server queue and chat folder.
class ReplyCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox = runTask(availableSandbox());
        // Works on a copy, so the edits and commands of a run don't touch the source tree. The
        // copied project brings the hook that the "hooks 1" question is about.
        project = env.copyFolder(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") +
                                     QStringLiteral("/app/src/agent/hooks/testdata/guarded_project"),
                                 QStringLiteral("project"));
        repository.emplace(project);
        // Holds the word the scripted grep searches for, which is why the tests expect its result
        // to name README.md.
        repository->write("README.md", "A project about a banana stand.\n");
        repository->write("notes.txt", "one\ntwo\n");
        repository->write("gone.txt", "stays\n");
        // Committing everything gives git a clean tree to start from. The test with 45 drafts
        // depends on it, since any other change would alter the count in the summary.
        repository->commitAll(QStringLiteral("start"));
        chats = env.root() + QStringLiteral("/chats");
        // Taken after the commit, so a later difference can come only from the run.
        gitConfig = repository->read(".git/config");
    }

    // The positional arguments come first, in the order the driver takes them; tests append
    // options such as `--no-sandbox` or `--chat` to the list.
    QStringList arguments(const char *provider, const QString &prompt) const {
        return {"reply", project, chats, provider, server.baseUrl(), "test-model", prompt};
    }

    // The one chat the store holds, read in this process.
    Conversation storedChat(const QString &folder = {}) const {
        // The store lists the chats first and loads a chat's messages in a second step. Unless
        // there is exactly one chat, the result is an empty Conversation, so callers check the
        // number of messages before they index into them.
        FileConversationStore store(folder.isEmpty() ? chats : folder);
        const std::vector<ConversationPtr> all = runTask(store.load());
        if (all.size() != 1)
            return {};
        return *runTask(store.loadMessages(all.front()));
    }

    // What every run of the scripted rounds leaves, whichever wire format carried it.
    void expectTheRoundsRan(DriverRun &run, bool editAccepted) {
        // An ASSERT in a helper leaves just the helper. The calling test goes on after a failure
        // here, so it checks the number of requests itself before it indexes them.
        ASSERT_TRUE(run.finished()) << run.transcript().toStdString();
        EXPECT_EQ(run.exitCode(), 0) << run.errors().toStdString() << run.transcript().toStdString();
        // The whole list is compared, so an extra question fails too. Commands inside the sandbox
        // aren't asked about; with `--no-sandbox` the command becomes a question of its own.
        EXPECT_EQ(run.questions, (QStringList{"hooks 1", "editFile notes.txt"})) << run.transcript().toStdString();
        const QString transcript = run.transcript();
        for (const char *line : {"call finished listDirectory ok", "call finished grep ok", "stop answered"})
            EXPECT_TRUE(run.lines.contains(QString::fromLatin1(line))) << line << "\n" << transcript.toStdString();
        EXPECT_TRUE(run.lines.contains(editAccepted ? QStringLiteral("call finished editFile ok")
                                                    : QStringLiteral("call finished editFile declined: "
                                                                     "The user declined this change.")))
            << transcript.toStdString();
        EXPECT_TRUE(run.lines.contains(QStringLiteral("call finished runTerminalCommand error: A PreToolUse hook "
                                                      "blocked this call, so it didn't run: ") +
                                       kHookReason))
            << transcript.toStdString();
        // The blocked call is still reported as started, so the user can see what was attempted.
        EXPECT_TRUE(run.lines.contains(QStringLiteral("call started runTerminalCommand rm gone.txt")));
        // Saves while writing carry the mark; the last one, of the finished reply, does not.
        EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                                [](const QString &line) { return line.endsWith(QStringLiteral(", writing")); }));
        const QStringList saved = run.lines.filter(QStringLiteral("saved: "));
        ASSERT_FALSE(saved.isEmpty());
        // Six calls are the six rounds: a declined edit and a blocked command are kept in the chat
        // along with those that worked.
        EXPECT_TRUE(saved.last().startsWith(QStringLiteral("saved: 6 calls, "))) << saved.last().toStdString();
        EXPECT_FALSE(saved.last().endsWith(QStringLiteral(", writing")));

        EXPECT_EQ(repository->read("notes.txt"), editAccepted ? "one\nthree\n" : "one\ntwo\n");
        // Together with the unchanged `.git/config` below, this shows that the sandbox lets a
        // command write in the project but not in git's configuration.
        EXPECT_EQ(repository->read("built.txt"), "built\n");
        EXPECT_EQ(repository->read("gone.txt"), "stays\n");
        EXPECT_EQ(repository->read(".git/config"), gitConfig);

        const Conversation chat = storedChat();
        // The question and one reply. All six calls belong to that single reply, though it took
        // seven requests to the model.
        ASSERT_EQ(chat.messages.size(), 2u);
        EXPECT_EQ(chat.workingDirectory, project);
        const QStringList shown = chatShow(chats, chat.id);
        // The calls stand in the order they were made, but the reply's text is shown before them,
        // although it streamed last.
        const QStringList expected = {
            QStringLiteral("chat Tidy the notes."),
            QStringLiteral("message user"),
            QStringLiteral("  text Tidy the notes."),
            QStringLiteral("message model"),
            QStringLiteral("  text Done: the notes are tidy."),
            QStringLiteral("  call listDirectory . ok"),
            QStringLiteral("  call grep banana ok"),
            QStringLiteral("  call readFile notes.txt ok"),
            editAccepted ? QStringLiteral("  call editFile notes.txt ok")
                         : QStringLiteral("  call editFile notes.txt declined: The user declined this change."),
            QStringLiteral("  call runTerminalCommand ") + kSandboxedCommand + QStringLiteral(" ok"),
            QStringLiteral("  call runTerminalCommand rm gone.txt error: A PreToolUse hook blocked this call, so it "
                           "didn't run: ") +
                kHookReason,
        };
        EXPECT_EQ(shown, expected) << shown.join(u'\n').toStdString();
        // The question went out with the repository's state as the conversation began.
        ASSERT_TRUE(chat.messages.front().gitContext);
        EXPECT_TRUE(chat.messages.front().gitContext->contains(QStringLiteral("- Current branch: `main`")));
        const Json &commandOutput = *chat.messages.back().toolCalls[4].output;
        // The `false` default turns a missing key into a failed expectation instead of an
        // exception.
        EXPECT_EQ(commandOutput.value("sandboxed", false), true) << toJsonBytes(commandOutput).toStdString();
        EXPECT_TRUE(commandOutput.value("stdout", Json("")).get<QString>().contains(QStringLiteral("config-refused")));
    }

    // Declared first and so destroyed last, after the repository and the server that follow it.
    TestEnvironment env;
    LoopbackHttpServer server;
    // Empty where no sandbox can run; the two tests that play all the rounds then skip.
    std::optional<SandboxKind> sandbox;
    QString project;
    QString chats;
    std::optional<GitTestRepository> repository;
    QByteArray gitConfig;
};

TEST_F(ReplyCommandTest, AnAnthropicReplyListsGrepsEditsRunsSandboxedAndIsKeptFromRm) {
    if (!sandbox)
        GTEST_SKIP() << "bubblewrap can't run here";
    const std::vector<Round> rounds = toolRounds();
    // Responses are queued before the driver starts, one per request. Numbering from 1 gives the
    // calls the ids `toolu_1` to `toolu_6`, which the loop over the requests expects.
    for (size_t i = 0; i < rounds.size(); ++i)
        server.enqueue(anthropicToolUse(int(i) + 1, rounds[i].name, rounds[i].input));
    server.enqueue(anthropicAnswer(QStringLiteral("Done: the notes are tidy.")));

    DriverRun run(arguments("anthropic", "Tidy the notes."), [](const QString &) { return true; });
    expectTheRoundsRan(run, true);

    const QList<testing_support::RecordedRequest> requests = replyRequests(server);
    // Six requests that each got a tool call, and a seventh that got the answer.
    ASSERT_EQ(requests.size(), 7);
    const Json first = bodyOf(requests[0]);
    EXPECT_EQ(requests[0].path, "/v1/messages");
    EXPECT_EQ(first["model"], "test-model");
    const QStringList tools = toolNamesIn(first);
    for (const char *name : {"runTerminalCommand", "readFile", "editFile", "listDirectory", "grep"})
        EXPECT_TRUE(tools.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(first["tools"][0].contains("input_schema"));
    EXPECT_TRUE(toJsonBytes(first["messages"][0]).contains("<git-status>"));
    // Each later request carries the result of the call before it, as a tool_result block.
    for (int k = 1; k < 7; ++k) {
        const Json body = bodyOf(requests[k]);
        const Json &last = body["messages"].back();
        EXPECT_EQ(last["role"], "user");
        const Json &block = last["content"][0];
        EXPECT_EQ(block["type"], "tool_result") << block.dump();
        EXPECT_EQ(block.value("tool_use_id", Json("")).get<QString>(), QStringLiteral("toolu_%1").arg(k));
        // The Messages API wants a result right after the call it belongs to, so the message
        // before the last one has to end with the tool_use block.
        EXPECT_EQ(body["messages"][body["messages"].size() - 2]["content"].back()["type"], "tool_use");
    }
    // Request 2 carries the grep's result, request 5 the sandboxed command's and request 6 the
    // hook's reason, so the model learns of each outcome, the refusal included.
    EXPECT_TRUE(toJsonBytes(bodyOf(requests[2])["messages"].back()).contains("README.md"));
    EXPECT_TRUE(toJsonBytes(bodyOf(requests[5])["messages"].back()).contains("config-refused"));
    EXPECT_TRUE(toJsonBytes(bodyOf(requests[6])["messages"].back()).contains(kHookReason));
}

TEST_F(ReplyCommandTest, AnOpenAIReplyWhoseEditTheUserDeclinesLeavesTheFile) {
    if (!sandbox)
        GTEST_SKIP() << "bubblewrap can't run here";
    const std::vector<Round> rounds = toolRounds();
    for (size_t i = 0; i < rounds.size(); ++i)
        server.enqueue(responsesToolCall(int(i) + 1, rounds[i].name, rounds[i].input));
    server.enqueue(responsesAnswer(QStringLiteral("Done: the notes are tidy.")));

    // Declines the edit alone. The hooks question still gets a yes, as the rounds expect the hook
    // to block the `rm`.
    DriverRun run(arguments("openAI", "Tidy the notes."),
                  [](const QString &question) { return !question.startsWith(QStringLiteral("editFile")); });
    expectTheRoundsRan(run, false);

    const QList<testing_support::RecordedRequest> requests = replyRequests(server);
    ASSERT_EQ(requests.size(), 7);
    // Both providers get the same base URL but build on it differently: `/responses` here,
    // `/v1/messages` for Anthropic.
    EXPECT_EQ(requests[0].path, "/responses");
    const Json first = bodyOf(requests[0]);
    const QStringList tools = toolNamesIn(first);
    for (const char *name : {"runTerminalCommand", "editFile", "listDirectory", "grep"})
        EXPECT_TRUE(tools.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(first["tools"][0]["type"], "function");
    for (int k = 1; k < 7; ++k) {
        // Here calls and results are items of one flat list rather than blocks inside messages, so
        // the result is the last item and its call the one before. The list is copied because the
        // parsed body is a temporary.
        const Json input = bodyOf(requests[k])["input"];
        const Json &result = input.back();
        EXPECT_EQ(result["type"], "function_call_output") << result.dump();
        EXPECT_EQ(result.value("call_id", Json("")).get<QString>(), QStringLiteral("call_%1").arg(k));
        EXPECT_EQ(input[input.size() - 2]["type"], "function_call");
    }
    // Request 4 follows the fourth round, the edit: the model is told that the user declined, and
    // the reply goes on.
    EXPECT_TRUE(toJsonBytes(bodyOf(requests[4])["input"].back()).contains("declined"));
}

TEST_F(ReplyCommandTest, AReplyKilledWhileItStreamsReloadsWholeMarkedAsCutAndTheChatGoesOn) {
    const std::vector<Round> rounds = toolRounds();
    server.enqueue(anthropicToolUse(1, rounds[0].name, rounds[0].input));
    server.enqueue(anthropicToolUse(2, rounds[1].name, rounds[1].input));
    // The stream opens a text block and sends one piece, with no event that ends the block or the
    // message. Hanging afterwards leaves the driver in the middle of a reply until it is killed.
    ScriptedResponse stalled =
        ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta("Halfway through ")});
    stalled.hangAfterChunks = true;
    server.enqueue(stalled);

    DriverRun run(arguments("anthropic", "Tidy the notes."), [](const QString &) { return true; });
    // The chat is saved after each tool round; the text streamed after the last one is not saved
    // until the reply ends, which it never does here.
    ASSERT_TRUE(run.sawLine([](const QString &line) {
        return line == QStringLiteral("saved: 2 calls, 0 characters, writing");
    })) << run.transcript().toStdString();
    // The save line can appear before the next request is sent. Waiting for the third request
    // makes sure the kill falls in the stalled answer and not between two rounds.
    ASSERT_TRUE(waitUntil([this] { return server.requests().size() == 3; }, kRunLimitMs));
    run.killHard();

    const Conversation chat = storedChat();
    ASSERT_EQ(chat.messages.size(), 2u);
    const QStringList shown = chatShow(chats, chat.id);
    const QStringList expected = {
        QStringLiteral("chat Tidy the notes."),
        QStringLiteral("message user"),
        QStringLiteral("  text Tidy the notes."),
        QStringLiteral("message model, interrupted while writing"),
        QStringLiteral("  text "),
        QStringLiteral("  call listDirectory . ok"),
        QStringLiteral("  call grep banana ok"),
    };
    EXPECT_EQ(shown, expected) << shown.join(u'\n').toStdString();
    const std::vector<ToolCall> &calls = chat.messages.back().toolCalls;
    ASSERT_EQ(calls.size(), 2u);
    // The arguments must come back from disk equal to what the model sent, since the next request
    // repeats them.
    EXPECT_EQ(calls[1].input(), rounds[1].input);
    EXPECT_TRUE(toJsonBytes(*calls[0].output).contains("notes.txt"));
    EXPECT_TRUE(toJsonBytes(*calls[1].output).contains("README.md"));

    // The next question in the same chat sends the cut reply with its calls and their results, and
    // no new git summary: that belongs to the conversation's start.
    server.enqueue(anthropicAnswer(QStringLiteral("Picking up again.")));
    DriverRun next(arguments("anthropic", "Go on.") + QStringList{"--chat", chat.id},
                   [](const QString &) { return true; });
    ASSERT_TRUE(next.finished()) << next.transcript().toStdString();
    EXPECT_EQ(next.exitCode(), 0) << next.errors().toStdString() << next.transcript().toStdString();
    EXPECT_TRUE(next.lines.contains(QStringLiteral("stop answered"))) << next.transcript().toStdString();
    const Json sent = bodyOf(server.requests().last())["messages"];
    // Expected order: the question, the listing call, its result, the grep call, and finally the
    // grep's result together with "Go on.".
    std::vector<std::string> roles;
    for (const Json &message : sent)
        roles.push_back(message["role"].get<std::string>());
    // The cut reply had no text after its calls, so the new question goes out with the last result.
    EXPECT_EQ(roles, (std::vector<std::string>{"user", "assistant", "user", "assistant", "user"})) << sent.dump();
    EXPECT_EQ(sent[2]["content"][0]["tool_use_id"], "toolu_1");
    EXPECT_EQ(sent[4]["content"][0]["tool_use_id"], "toolu_2");
    EXPECT_TRUE(toJsonBytes(sent[0]).contains("<git-status>"));
    EXPECT_FALSE(toJsonBytes(sent[4]).contains("<git-status>")) << sent[4].dump();
    EXPECT_TRUE(toJsonBytes(sent[4]).contains("Go on."));

    const Conversation continued = storedChat();
    ASSERT_EQ(continued.messages.size(), 4u);
    // The mark is an optional, and it equals a default ReplyInterruption only when it is set. It
    // stays on the cut reply after the chat has gone on.
    EXPECT_EQ(continued.messages[1].interruption, ReplyInterruption{});
    EXPECT_EQ(continued.messages[3].text, QStringLiteral("Picking up again."));
    EXPECT_FALSE(continued.messages[3].interruption);
    EXPECT_FALSE(continued.messages[2].gitContext);
}

// The driver waits for a background chat by watching the controller's changes, which come several
// at a time around each tool round.
TEST_F(ReplyCommandTest, ABackgroundChatWaitsForItsApprovalOnDiskAndEndsUnreadOrReloadsUnansweredAfterAKill) {
    const Json edit{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}};
    // The killed run has to come first. Both share one repository, and the answered run changes
    // notes.txt, which the killed run expects to find untouched.
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed while waiting" : "answered");
        // Each run gets a folder of its own, because storedChat accepts exactly one chat.
        const QString folder = chats + (killed ? QStringLiteral("-killed") : QStringLiteral("-answered"));
        server.enqueue(anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}));
        server.enqueue(anthropicToolUse(2, "editFile", edit));
        // The killed run stops at the approval and never asks for a third response; one queued for
        // it would be left over for the next run.
        if (!killed)
            server.enqueue(anthropicAnswer(QStringLiteral("Counted to three.")));
        DriverRun run({"reply", project, folder, "anthropic", server.baseUrl(), "test-model", "Count to three.",
                       "--background", "--no-sandbox"},
                      [killed](const QString &question) -> std::optional<bool> {
                          if (question.startsWith(QStringLiteral("editFile")) && killed)
                              return std::nullopt;
                          return true;
                      });
        const QStringList expectedSoFar{"activity generating", "activity awaitingApproval"};
        if (killed) {
            ASSERT_TRUE(run.sawLine([](const QString &line) { return line == "approve? editFile notes.txt"; }))
                << run.transcript().toStdString();
            // The waiting call reaches the disk right after the question is asked.
            ASSERT_TRUE(run.sawLine([](const QString &line) {
                return line == "saved: 2 calls, 0 characters, writing";
            })) << run.transcript().toStdString();
            // Comparing the whole list shows that "generating" is reported once, although two tool
            // rounds passed before the wait.
            EXPECT_EQ(run.lines.filter(QStringLiteral("activity ")), expectedSoFar);
            run.killHard();

            const Conversation chat = storedChat(folder);
            ASSERT_EQ(chat.messages.size(), 2u);
            const ChatMessage &reply = chat.messages.back();
            ASSERT_EQ(reply.toolCalls.size(), 2u);
            EXPECT_EQ(reply.toolCalls.back().name(), QStringLiteral("editFile"));
            // The call itself was saved while it waited, so it comes back with its name but no
            // output, and the file below is unchanged.
            EXPECT_FALSE(reply.toolCalls.back().output) << "the call reloads unanswered";
            EXPECT_EQ(reply.interruption, ReplyInterruption{});
            EXPECT_EQ(repository->read("notes.txt"), "one\ntwo\n");
            continue;
        }
        ASSERT_TRUE(run.finished()) << run.transcript().toStdString();
        EXPECT_EQ(run.exitCode(), 0) << run.errors().toStdString() << run.transcript().toStdString();
        // The approval sends the chat back to generating, and it ends as unread.
        EXPECT_EQ(run.lines.filter(QStringLiteral("activity ")),
                  (expectedSoFar + QStringList{"activity generating", "activity unread"}))
            << run.transcript().toStdString();
        EXPECT_TRUE(run.lines.contains(QStringLiteral("stop answered")));
        EXPECT_EQ(repository->read("notes.txt"), "one\nthree\n");
        EXPECT_FALSE(storedChat(folder).messages.back().interruption);
    }
}

TEST_F(ReplyCommandTest, AReplyTheServerRefusesLeavesTheQuestionWithTheServersSentence) {
    server.enqueue(ScriptedResponse::json(
        R"({"type":"error","error":{"type":"invalid_request_error","message":"model: test-model is not a model"}})",
        400));

    DriverRun run(arguments("anthropic", "Tidy the notes."), [](const QString &) { return true; });
    ASSERT_TRUE(run.finished()) << run.transcript().toStdString();
    EXPECT_EQ(run.exitCode(), 1);
    const QStringList failed = run.lines.filter(QStringLiteral("failed: "));
    ASSERT_EQ(failed.size(), 1) << run.transcript().toStdString();
    EXPECT_TRUE(failed.front().contains(QStringLiteral("test-model is not a model"))) << failed.front().toStdString();
    // One request in all: the refusal isn't retried, and no title is asked for.
    EXPECT_EQ(server.requests().size(), 1);

    // The reply wrote nothing, so it goes and the question stays; the failure was the chat's error.
    const Conversation chat = storedChat();
    ASSERT_EQ(chat.messages.size(), 1u);
    const QStringList shown = chatShow(chats, chat.id);
    EXPECT_EQ(shown, (QStringList{"chat Tidy the notes.", "message user", "  text Tidy the notes."}))
        << shown.join(u'\n').toStdString();
}

TEST_F(ReplyCommandTest, WithTheSandboxOffACommandRunsUnconfinedOnceTheUserAllowsIt) {
    server.enqueue(anthropicToolUse(1, "runTerminalCommand", Json{{"command", "echo plain > plain.txt"}}));
    server.enqueue(anthropicAnswer(QStringLiteral("Wrote it.")));

    DriverRun run(arguments("anthropic", "Write plain.txt.") + QStringList{"--no-sandbox"},
                  [](const QString &) { return true; });
    ASSERT_TRUE(run.finished()) << run.transcript().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.errors().toStdString() << run.transcript().toStdString();
    // Uses contains and not a comparison of the whole list, because the project's hooks are asked
    // about as well.
    EXPECT_TRUE(run.questions.contains(QStringLiteral("runTerminalCommand echo plain > plain.txt")))
        << run.transcript().toStdString();
    EXPECT_EQ(repository->read("plain.txt"), "plain\n");
    const Conversation chat = storedChat();
    ASSERT_EQ(chat.messages.size(), 2u);
    ASSERT_EQ(chat.messages.back().toolCalls.size(), 1u);
    const Json &output = *chat.messages.back().toolCalls.front().output;
    EXPECT_EQ(output.value("exitCode", -1), 0) << output.dump();
    // An unconfined command has no `sandboxed` key at all, rather than one set to false.
    EXPECT_FALSE(output.contains("sandboxed")) << output.dump();
}

TEST_F(ReplyCommandTest, ABusyRepositorysSummaryReachesTheModelWithTheChangesPastFortyCounted) {
    // The two-digit numbers make the order by name the order by number; unpadded, draft-10 would
    // come before draft-2. The summary then lists draft-00 to draft-39, which is 40 files, and
    // counts draft-40 to draft-44 as "5 more".
    for (int i = 0; i < 45; ++i)
        repository->write(QByteArray("draft-") + QByteArray::number(i).rightJustified(2, '0') + ".txt", "x\n");
    server.enqueue(anthropicAnswer(QStringLiteral("Many drafts.")));

    DriverRun run(arguments("anthropic", "What is going on?"), [](const QString &) { return true; });
    ASSERT_TRUE(run.finished()) << run.transcript().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.errors().toStdString() << run.transcript().toStdString();
    ASSERT_EQ(replyRequests(server).size(), 1);
    const QString question = QString::fromUtf8(toJsonBytes(bodyOf(replyRequests(server).first())["messages"][0]));
    EXPECT_TRUE(question.contains(QStringLiteral("  ?? draft-39.txt"))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("draft-40.txt"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("  … and 5 more"))) << question.toStdString();
}

TEST_F(ReplyCommandTest, ACommandAskedToKeepRunningIsToldToRunInTheForeground) {
    server.enqueue(
        anthropicToolUse(1, "runTerminalCommand", Json{{"command", "sleep 100"}, {"runInBackground", true}}));
    server.enqueue(anthropicAnswer(QStringLiteral("Understood.")));

    DriverRun run(arguments("anthropic", "Start a server.") + QStringList{"--no-sandbox"},
                  [](const QString &) { return true; });
    ASSERT_TRUE(run.finished()) << run.transcript().toStdString();
    // The refusal is the result of the call and not a failure of the reply: the model gets another
    // turn, and the driver still exits with 0.
    EXPECT_EQ(run.exitCode(), 0) << run.errors().toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral(
        "call finished runTerminalCommand error: Commands can't keep running in the background here. Run it in the "
        "foreground, with `timeoutSeconds` if it needs longer.")))
        << run.transcript().toStdString();
}

}  // namespace
