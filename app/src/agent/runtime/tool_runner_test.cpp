// Rounds of tool calls run by the reply's tool runner on a temporary git repository: reads side by
// side, file changes reviewed and guarded against the user's own edits, a real shell command whose
// file changes come back as nested calls, and a project's bash hook that keeps `rm` from running.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/hooks/hook_settings.h"
#include "agent/runtime/agent_loop.h"
#include "agent/runtime/agent_loop_test_support.h"
#include "agent/runtime/tool_runner.h"
#include "agent/tools/file_tool_routines.h"
#include "shared/core/child_process.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <qcoro/qcorotimer.h>

using namespace pelto;
using namespace pelto::runtime;
using testing_support::GitTestRepository;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

// Wraps the arguments the way a model's request arrives, with the id as its ref. Round 2 and
// offset 5 are plain recognisable values: ACommandsFileChangesBecomeNestedCalls checks that nested
// calls take both over from the command that caused them.
ToolCall callOf(const QString &id, const QString &name, const Json &input) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", id}, {"name", name}, {"input", input}}}};
    call.round = 2;
    call.offset = 5;
    return call;
}

// What the tools and the user did, in order.
struct Journal {
    // Reads by file name and commands by their text, added when a tool starts and before it first
    // suspends. The order is therefore that of starts, not of ends.
    QStringList events;
    int reading = 0;
    // Peak of the reads in flight. Reads run one after another would leave it at 1, while three
    // that overlap bring it to 3.
    int mostReadingAtOnce = 0;
    // Refs of the calls the user was asked about, in the order the questions opened.
    QStringList asked;
    int openQuestions = 0;
    int mostOpenQuestions = 0;
    // The user's reply, yes unless a test replaces it. It runs while the runner still waits for
    // the answer, so a test can change files or stop the reply from inside it.
    std::function<bool(const ToolCall &)> answer = [](const ToolCall &) { return true; };
};

// Stands in for a read and returns just the path, without opening the file. The 50 ms pause keeps
// the read in flight long enough for others started beside it to show in the peak. The journal is
// taken by value so that it outlives the suspension.
QCoro::Task<Json> slowRead(std::shared_ptr<Journal> journal, Json input) {
    const QString path = input.value("path", Json("")).get<QString>();
    journal->events.append(QStringLiteral("read ") + path.section(u'/', -1));
    journal->mostReadingAtOnce = std::max(journal->mostReadingAtOnce, ++journal->reading);
    QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await pause;
    --journal->reading;
    co_return Json{{"path", path}};
}

// Runs the command with the real shell in the project folder.
QCoro::Task<Json> shellCommand(std::shared_ptr<Journal> journal, QString folder, Json input) {
    const QString command = input.value("command", Json("")).get<QString>();
    journal->events.append(QStringLiteral("run ") + command);
    ChildProcessRequest request;
    // Going through sh -c is what lets the tests use redirects, && and printf in one command
    // string.
    request.program = "/bin/sh";
    request.arguments = {"-c", command.toUtf8()};
    request.folder = folder.toUtf8();
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    const ChildProcessOutcome outcome = co_await running;
    co_return Json{{"exitCode", outcome.exitCode}, {"output", QString::fromUtf8(outcome.output)}};
}

// Plays the user for ToolRunnerSetup::ask. The question counts as open during the 20 ms pause, so
// two questions shown together would bring the peak to 2.
QCoro::Task<bool> answerOf(std::shared_ptr<Journal> journal, ToolCall call) {
    journal->asked.append(call.ref());
    journal->mostOpenQuestions = std::max(journal->mostOpenQuestions, ++journal->openQuestions);
    QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(20));
    co_await pause;
    --journal->openQuestions;
    // Asked for after the pause, and not when the question opens, so a test's answer sees the
    // files as they are at the end of the review.
    co_return journal->answer(call);
}

// Gives each test its own project folder under git and a runner setup wired to the journal. The
// setup's lambdas read chat and active through this, so changes to them reach a runner that
// already exists. commandChanges is copied as a pointer instead and must be replaced before
// setup() is called.
class ToolRunnerTest : public ::testing::Test {
protected:
    ToolRunnerTest() {
        // The copied project brings its own .claude/settings.json, which the bash hook test reads.
        // PELTO_TEST_SOURCE_DIR has to point at the source tree.
        project = env.copyFolder(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") +
                                     QStringLiteral("/app/src/agent/hooks/testdata/guarded_project"),
                                 QStringLiteral("project"));
        // The repository is an optional because its folder exists only after the copy above.
        repository.emplace(project);
        repository->write("a.txt", "one\ntwo\n");
        repository->write("b.txt", "bee\n");
        repository->write("gone.txt", "soon gone\n");
        // With everything committed, a later git status lists just what a test's command changed.
        repository->commitAll(QStringLiteral("start"));
    }

    // Makes a fresh setup on each call, though all of them share the fixture's journal and
    // commandChanges. Tests adjust the returned value before moving it into a runner.
    ToolRunnerSetup setup() {
        auto p = std::make_shared<ToolPermissions>();
        p->toolNames = {"readFile", "writeFile", "editFile", "applyPatch", "runTerminalCommand"};
        p->folderToolNames = p->toolNames;
        p->terminalTool = QStringLiteral("runTerminalCommand");
        p->workingDirectory = project;
        ToolRunnerSetup s;
        s.permissions = p;
        s.workingDirectory = project;
        // Looks the chat up at the time of the call, so its permission flags are not frozen when
        // the runner is built.
        s.conversation = [this] { return chat; };
        s.isActive = [this] { return active; };
        s.ask = [journal = journal](ToolCall call) { return answerOf(journal, std::move(call)); };
        s.tools.insert(QStringLiteral("readFile"),
                       std::make_shared<genkit::Tool>(genkit::Tool{
                           {"readFile", "reads", Json::object()},
                           [journal = journal](Json input, genkit::ToolContext) { return slowRead(journal, input); }}));
        s.tools.insert(QStringLiteral("runTerminalCommand"),
                       std::make_shared<genkit::Tool>(
                           genkit::Tool{{"runTerminalCommand", "runs", Json::object()},
                                        [journal = journal, folder = project](Json input, genkit::ToolContext) {
                                            return shellCommand(journal, folder, input);
                                        }}));
        // These three get a name but no function. The tests still find the files written, so the
        // runner carries out file changes itself and does not go through the tool.
        for (const char *name : {"writeFile", "editFile", "applyPatch"})
            s.tools.insert(QString::fromLatin1(name), std::make_shared<genkit::Tool>(genkit::Tool{{name, "", {}}, {}}));
        s.commandChanges = commandChanges;
        return s;
    }

    // Runs one round; returns whether every call was answered.
    bool runRound(ToolRunner &runner, std::vector<ToolCall> &calls) {
        // The runner writes output, diff, snapshot and nested changes into the calls passed in,
        // which is why the tests inspect their own vector afterwards.
        return runTask(runner.runRound(calls, [this](const std::vector<ToolCall> &) { ++redraws; }), 20000);
    }

    QString path(const char *name) const { return project + u'/' + QString::fromLatin1(name); }
    QByteArray contentsOf(const char *name) const { return repository->read(name); }

    TestEnvironment env;
    QString project;
    std::optional<GitTestRepository> repository;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    // The checkpoints lie beside the project folder, not in it, so they don't turn up in the
    // project's git status.
    std::shared_ptr<tools::CommandChanges> commandChanges =
        std::make_shared<tools::CommandChanges>(env.root() + QStringLiteral("/checkpoints"));
    // With its defaults, the runner asks before a file change or a command. autoRunCommands lifts
    // the question for commands and acceptEdits lifts it for file changes.
    Conversation chat;
    // Set to false, it tells the runner that the reply was stopped.
    bool active = true;
    int redraws = 0;
};

}  // namespace

// The command splits the round. r1 to r3 overlap, ls follows once they are done, and r4 waits
// behind it although it is a read as well.
TEST_F(ToolRunnerTest, ReadsRunSideBySideAndTheCommandAfterThemAlone) {
    chat.autoRunCommands = true;
    ToolRunner runner(setup());
    std::vector<ToolCall> calls = {
        callOf("r1", "readFile", Json{{"path", path("a.txt")}}),
        callOf("r2", "readFile", Json{{"path", path("b.txt")}}),
        callOf("r3", "readFile", Json{{"path", path("gone.txt")}}),
        callOf("c1", "runTerminalCommand", Json{{"command", "ls"}}),
        callOf("r4", "readFile", Json{{"path", path("a.txt")}}),
    };
    ASSERT_TRUE(runRound(runner, calls));

    EXPECT_EQ(journal->events, (QStringList{"read a.txt", "read b.txt", "read gone.txt", "run ls", "read a.txt"}));
    // Three and not four: r4 did not join the reads ahead of the command.
    EXPECT_EQ(journal->mostReadingAtOnce, 3);
    EXPECT_TRUE(journal->asked.isEmpty());
    for (const ToolCall &call : calls)
        EXPECT_TRUE(call.output) << call.ref().toStdString();
    // What the model read is remembered by the hash of the whole text, without a redraw of its own.
    EXPECT_EQ(calls[0].seenFileHash, tools::textHash("one\ntwo\n"));
    // Seen files are keyed by absolute path and stay with the runner for later rounds.
    EXPECT_EQ(runner.seenFiles().value(path("b.txt")), tools::textHash("bee\n"));
}

// Four rounds on one runner that build on each other: a refusal, a yes that comes too late, a
// change based on stale text and a new file. Their order matters, as each finds the file and the
// seen hashes as the one before left them.
TEST_F(ToolRunnerTest, ChangesAreReviewedAndNeverWrittenOverTheUsersEdit) {
    ToolRunnerSetup s = setup();
    // Stands for a read in an earlier round. Without a matching hash the runner would treat the
    // text as unknown to the model and refuse before asking. The dereference needs the file to
    // exist.
    s.seenFiles.insert(path("a.txt"), *tools::fileTextHash(path("a.txt")));
    ToolRunner runner(std::move(s));

    journal->answer = [](const ToolCall &) { return false; };
    std::vector<ToolCall> declined = {callOf("w1", "writeFile", Json{{"path", path("a.txt")}, {"content", "mine\n"}})};
    ASSERT_TRUE(runRound(runner, declined));
    EXPECT_EQ(declined[0].output, Json({{"declined", true}, {"error", "The user declined this change."}}));
    // The diff is made for the review, so it is there even when the answer is no. The snapshot
    // belongs to a change that was written and stays empty.
    EXPECT_TRUE(declined[0].diff && declined[0].diff->contains("+mine")) << declined[0].diff.value_or("").toStdString();
    EXPECT_FALSE(declined[0].snapshot);
    EXPECT_EQ(contentsOf("a.txt"), "one\ntwo\n");

    // The user edits the file while the question is open and then says yes.
    journal->answer = [this](const ToolCall &) {
        // Happens between the question and the yes, so a check made before asking is not enough:
        // the runner has to compare the file again after the answer.
        repository->write("a.txt", "the user's own\n");
        return true;
    };
    std::vector<ToolCall> overtaken = {callOf("w2", "writeFile", Json{{"path", path("a.txt")}, {"content", "mine\n"}})};
    ASSERT_TRUE(runRound(runner, overtaken));
    EXPECT_EQ(overtaken[0].output,
              Json({{"error", path("a.txt") + " changed while the user was reviewing this change, so it wasn't made. "
                                              "Read the file again and redo the change."}}));
    EXPECT_EQ(contentsOf("a.txt"), "the user's own\n");

    // The model has not seen the user's text, so the next change is refused before review.
    journal->answer = [](const ToolCall &) { return true; };
    // The runner still remembers the hash of "one\ntwo\n" while the file now holds the user's
    // text, so the two differ.
    std::vector<ToolCall> stale = {callOf("w3", "writeFile", Json{{"path", path("a.txt")}, {"content", "mine\n"}})};
    ASSERT_TRUE(runRound(runner, stale));
    EXPECT_TRUE(stale[0].output->contains("error"));
    // w3 is absent, which shows it was turned down without a question.
    EXPECT_EQ(journal->asked, (QStringList{"w1", "w2"}));

    // A path with no file behind it needs no seen hash, as there is no text to overwrite.
    std::vector<ToolCall> created = {
        callOf("w4", "writeFile", Json{{"path", path("new.txt")}, {"content", "fresh\n"}})};
    ASSERT_TRUE(runRound(runner, created));
    EXPECT_FALSE(created[0].output->contains("error")) << created[0].output->dump();
    EXPECT_EQ(contentsOf("new.txt"), "fresh\n");
    ASSERT_TRUE(created[0].snapshot);
    EXPECT_EQ(created[0].snapshot->path, path("new.txt"));
    // No text at all means the file did not exist before, which differs from a file that was there
    // but empty.
    EXPECT_FALSE(created[0].snapshot->text);
    // The new text counts as seen, since the model wrote it itself.
    EXPECT_EQ(created[0].seenFileHash, tools::textHash("fresh\n"));
}

TEST_F(ToolRunnerTest, AnAcceptedChangeIsWrittenWithoutAQuestion) {
    chat.acceptEdits = true;
    ToolRunnerSetup s = setup();
    s.seenFiles.insert(path("a.txt"), *tools::fileTextHash(path("a.txt")));
    ToolRunner runner(std::move(s));
    std::vector<ToolCall> calls = {callOf("w1", "writeFile", Json{{"path", path("a.txt")}, {"content", "new\n"}})};
    ASSERT_TRUE(runRound(runner, calls));
    EXPECT_TRUE(journal->asked.isEmpty());
    EXPECT_EQ(contentsOf("a.txt"), "new\n");
    ASSERT_TRUE(calls[0].snapshot);
    // The snapshot keeps the text from before the write, not the new one.
    EXPECT_EQ(calls[0].snapshot->text, "one\ntwo\n");
}

// While the user looks at a change, something swaps a folder on its way for a link to a copy
// outside the project. On yes nothing is written there; the call says why.
TEST_F(ToolRunnerTest, AnApprovedChangeIsNotWrittenThroughAFolderSwappedForALinkOut) {
    const QString outside = env.root() + QStringLiteral("/outside");
    // The patch names its file relative to the working directory, unlike the absolute paths of the
    // other two cases, so both forms go through the check.
    const QString patch = QStringLiteral("*** Begin Patch\n*** Add File: out/patched.txt\n+patched\n*** End Patch");
    const struct {
        const char *name;
        const char *tool;
        Json input;
        const char *written;  // the file that must not appear (or change) outside
    } cases[] = {
        {"a new file", "writeFile", Json{{"path", path("out/notes.txt")}, {"content", "notes\n"}}, "notes.txt"},
        {"an edit of a file copied out unchanged", "editFile",
         Json{{"path", path("out/keep.txt")}, {"oldString", "keep"}, {"newString", "changed"}}, "keep.txt"},
        {"a patch", "applyPatch", Json{{"patch", patch}}, "patched.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left out as a link to outside. QFile::remove takes away the link itself
        // and fails on a real folder, which the line after it removes. Each case thus starts with
        // out as a plain folder inside the project.
        QDir(outside).removeRecursively();
        QFile::remove(path("out"));
        QDir(path("out")).removeRecursively();
        repository->write("out/keep.txt", "keep\n");
        ToolRunnerSetup s = setup();
        // Needed by the edit case, which changes an existing file and would otherwise be refused
        // as unseen before the question.
        s.seenFiles.insert(path("out/keep.txt"), *tools::fileTextHash(path("out/keep.txt")));
        ToolRunner runner(std::move(s));
        journal->answer = [this, outside](const ToolCall &) {
            QDir().mkpath(outside);
            // The copy has the same text, so a comparison of hashes after the yes finds nothing
            // changed. Only a look at where the path leads can catch the swap. It has to be made
            // before the folder is removed.
            QFile::copy(path("out/keep.txt"), outside + QStringLiteral("/keep.txt"));
            QDir(path("out")).removeRecursively();
            EXPECT_TRUE(QFile::link(outside, path("out")));
            return true;
        };
        std::vector<ToolCall> calls = {callOf("w", c.tool, c.input)};
        ASSERT_TRUE(runRound(runner, calls));
        ASSERT_TRUE(calls[0].output);
        // The message names the swapped folder and its target, so the call failed for this reason
        // and not for a missing or changed file.
        const QString error = calls[0].output->value("error", Json("")).get<QString>();
        EXPECT_TRUE(error.contains(path("out") + QStringLiteral(" leads to ") + outside + QStringLiteral(", outside ") +
                                   project))
            << error.toStdString();
        // For keep.txt the file is there and must still read "keep\n". For notes.txt and
        // patched.txt opening should fail; had one been written, its text would not match and the
        // first check would fail. The else branch makes sure the copy was really made.
        QFile written(outside + u'/' + QString::fromLatin1(c.written));
        if (written.open(QIODevice::ReadOnly))
            EXPECT_EQ(written.readAll(), "keep\n");  // only the copy made before, untouched
        else
            EXPECT_NE(QString::fromLatin1(c.written), "keep.txt");
    }
}

// One command creates, appends, deletes and writes below node_modules. Each of the first three
// becomes a nested call, as if the model had used a file tool.
TEST_F(ToolRunnerTest, ACommandsFileChangesBecomeNestedCalls) {
    chat.autoRunCommands = true;
    ToolRunner runner(setup());
    std::vector<ToolCall> calls = {
        callOf("c1", "runTerminalCommand",
               Json{{"command",
                     "printf 'new\\n' > new.txt && printf 'three\\n' >> a.txt && rm gone.txt && "
                     "mkdir -p node_modules/x && echo y > node_modules/x/y.js"}})};
    ASSERT_TRUE(runRound(runner, calls));
    EXPECT_EQ(calls[0].output, Json({{"exitCode", 0}, {"output", ""}}));

    const std::vector<ToolCall> &nested = calls[0].subagentChanges;
    // Three and not four: node_modules/x/y.js is left out, though git status below lists its
    // folder as untracked.
    ASSERT_EQ(nested.size(), 3u);
    // Nested refs are the command's ref, # and a running index. The changes come as a.txt,
    // gone.txt, new.txt, not in the order the command made them, which was new.txt, a.txt,
    // gone.txt.
    EXPECT_EQ(nested[0].ref(), "c1#0");
    EXPECT_EQ(nested[0].name(), "editFile");
    EXPECT_EQ(nested[0].snapshot, (FileSnapshot{path("a.txt"), QStringLiteral("one\ntwo\n")}));
    EXPECT_TRUE(nested[0].diff->contains("+three"));
    EXPECT_EQ(nested[1].ref(), "c1#1");
    // A deletion also goes by editFile; the deleted flag in its output tells it from an edit.
    // writeFile marks a file that was not there before.
    EXPECT_EQ(nested[1].name(), "editFile");
    EXPECT_EQ(nested[1].output, Json({{"path", path("gone.txt")}, {"deleted", true}}));
    EXPECT_EQ(nested[2].ref(), "c1#2");
    EXPECT_EQ(nested[2].name(), "writeFile");
    EXPECT_EQ(nested[2].snapshot, (FileSnapshot{path("new.txt"), std::nullopt}));
    EXPECT_TRUE(nested[2].diff->startsWith("--- /dev/null\n+++ " + path("new.txt")));
    for (const ToolCall &change : nested) {
        EXPECT_EQ(change.round, 2);
        EXPECT_EQ(change.offset, 5);
    }
    // The project's own repository is left alone.
    EXPECT_EQ(repository->git({"status", "--porcelain"}), " M a.txt\n D gone.txt\n?? new.txt\n?? node_modules/\n");

    // A command in the background is not watched.
    std::vector<ToolCall> background = {
        callOf("c2", "runTerminalCommand", Json{{"command", "echo z > z.txt"}, {"runInBackground", true}})};
    ASSERT_TRUE(runRound(runner, background));
    // shellCommand ignores the flag and runs to its end, so z.txt is written within the round. The
    // empty list therefore comes from the flag, not from a command that was still running.
    EXPECT_TRUE(background[0].subagentChanges.empty());
}

// A Git that can't be started costs the record of changes, not the command itself.
TEST_F(ToolRunnerTest, WithoutGitTheCommandRunsAndSaysSoOnce) {
    chat.autoRunCommands = true;
    // Replaced before setup(), which copies the pointer. The second argument is a path to Git
    // where no program exists.
    commandChanges = std::make_shared<tools::CommandChanges>(env.root() + QStringLiteral("/checkpoints"),
                                                             env.root() + QStringLiteral("/no/git"));
    ToolRunner runner(setup());
    std::vector<ToolCall> calls = {callOf("c1", "runTerminalCommand", Json{{"command", "echo x > x.txt"}}),
                                   callOf("c2", "runTerminalCommand", Json{{"command", "echo y > y.txt"}})};
    ASSERT_TRUE(runRound(runner, calls));
    EXPECT_EQ(contentsOf("x.txt"), "x\n");
    EXPECT_EQ(contentsOf("y.txt"), "y\n");
    ASSERT_TRUE(calls[0].output->contains("commandChangesNote"));
    EXPECT_TRUE((*calls[0].output)["commandChangesNote"].get<QString>().startsWith(
        "Changes that commands make to files aren't recorded in this run, as Git couldn't be started: "));
    // The first failure turns recording off for the shared CommandChanges, so the second command
    // has nothing left to report.
    EXPECT_FALSE(calls[1].output->contains("commandChangesNote"));
    EXPECT_TRUE(calls[0].subagentChanges.empty());
    EXPECT_FALSE(commandChanges->isEnabled());
}

// autoRunCommands is on, so the user isn't asked and the refusal comes from the hook. It hits just
// the one call: c2 in the same round still runs.
TEST_F(ToolRunnerTest, AProjectsBashHookBlocksRm) {
    chat.autoRunCommands = true;
    ToolRunnerSetup s = setup();
    QFile settings(project + QStringLiteral("/.claude/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    auto replyHooks = std::make_shared<hooks::ReplyHooks>();
    replyHooks->hooks = hooks::parseClaudeHooks(settings.readAll(), hooks::HookScope::project, settings.fileName());
    replyHooks->cwd = project;
    replyHooks->sessionId = QStringLiteral("chat-1");
    s.hooks = replyHooks;
    ToolRunner runner(std::move(s));

    std::vector<ToolCall> calls = {callOf("c1", "runTerminalCommand", Json{{"command", "rm -f a.txt"}}),
                                   callOf("c2", "runTerminalCommand", Json{{"command", "ls a.txt"}})};
    ASSERT_TRUE(runRound(runner, calls));
    EXPECT_EQ(calls[0].output, Json({{"error",
                                      "A PreToolUse hook blocked this call, so it didn't run: rm is not "
                                      "allowed in this project; move files to trash/ instead."}}));
    EXPECT_TRUE(repository->exists("a.txt"));
    // The rm is missing here, so it was stopped before the tool started and not undone later.
    EXPECT_EQ(journal->events, QStringList{"run ls a.txt"});
}

// Neither flag is set, so the parent's chat would ask about both calls. A subagent has nobody to
// ask and answers them as declined, with a reason the model can read.
TEST_F(ToolRunnerTest, ASubagentIsRefusedWhereItsChatWouldAsk) {
    ToolRunner parent(setup());
    // Taken from a second setup, whose tools write to the same journal.
    auto tools = setup().tools;
    const std::shared_ptr<ToolRunner> subagent = parent.forSubagent({}, nullptr, {}, {}, tools);
    std::vector<ToolCall> calls = {callOf("w1", "writeFile", Json{{"path", path("new.txt")}, {"content", "x\n"}}),
                                   callOf("c1", "runTerminalCommand", Json{{"command", "touch made.txt"}})};
    ASSERT_TRUE(runRound(*subagent, calls));
    for (const ToolCall &call : calls) {
        EXPECT_EQ((*call.output)["declined"], true);
        EXPECT_TRUE((*call.output)["error"].get<QString>().contains("you can't ask for it"));
    }
    EXPECT_FALSE(repository->exists("new.txt"));
    EXPECT_FALSE(repository->exists("made.txt"));
    EXPECT_TRUE(journal->asked.isEmpty());
}

// The first answer stops the reply and then says yes. That yes comes too late: c1 is not run, and
// c2 is not asked about at all.
TEST_F(ToolRunnerTest, AStoppedReplyAnswersLaterQuestionsWithNoWithoutShowingThem) {
    journal->answer = [this](const ToolCall &) {
        active = false;
        return true;
    };
    ToolRunner runner(setup());
    std::vector<ToolCall> calls = {callOf("c1", "runTerminalCommand", Json{{"command", "touch one.txt"}}),
                                   callOf("c2", "runTerminalCommand", Json{{"command", "touch two.txt"}})};
    // False because the round ended with calls unanswered. Their outputs stay empty instead of
    // holding a declined result, as they would after a real no.
    EXPECT_FALSE(runRound(runner, calls));
    EXPECT_EQ(journal->asked, QStringList{"c1"});
    EXPECT_FALSE(calls[0].output);
    EXPECT_FALSE(calls[1].output);
    EXPECT_FALSE(repository->exists("one.txt"));
}

// Reads ask nothing by themselves, so the question comes from the hook's "ask" decision. Its
// matcher Read covers the readFile tool.
TEST_F(ToolRunnerTest, QuestionsOfCallsRunningSideBySideComeOneAtATime) {
    ToolRunnerSetup s = setup();
    auto replyHooks = std::make_shared<hooks::ReplyHooks>();
    replyHooks->hooks = hooks::parseClaudeHooks(
        R"({"hooks": {"PreToolUse": [{"matcher": "Read", "hooks": [{"type": "command", "command":
            "echo '{\"hookSpecificOutput\": {\"hookEventName\": \"PreToolUse\", \"permissionDecision\": \"ask\"}}'"}]}]}})",
        hooks::HookScope::project, project + QStringLiteral("/.claude/settings.json"));
    replyHooks->cwd = project;
    s.hooks = replyHooks;
    ToolRunner runner(std::move(s));
    // Decides by ref and not by turn, since either call may ask first.
    journal->answer = [](const ToolCall &call) { return call.ref() == "r2"; };
    std::vector<ToolCall> calls = {callOf("r1", "readFile", Json{{"path", path("a.txt")}}),
                                   callOf("r2", "readFile", Json{{"path", path("b.txt")}})};
    ASSERT_TRUE(runRound(runner, calls));
    // Both hooks run side by side, so whichever answers first asks first; only one question may be
    // open at a time.
    QStringList asked = journal->asked;
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"r1", "r2"}));
    EXPECT_EQ(journal->mostOpenQuestions, 1);
    // A no to one read leaves the other alone, which still returns its result.
    EXPECT_EQ(calls[0].output, Json({{"declined", true}, {"error", "The user declined this call."}}));
    EXPECT_EQ(calls[1].output, Json({{"path", path("b.txt")}}));
}

// The same rules through a whole AgentLoop against a scripted model on a local server: the first
// answer asks for three calls, the loop runs them, and the second answer ends the reply with text.
TEST_F(ToolRunnerTest, AScriptedReplyRunsItsReadsSideBySideAndTheCommandAlone) {
    using namespace test_support;
    chat.autoRunCommands = true;
    testing_support::LoopbackHttpServer server;
    ScriptedAnswer first;
    first.calls = {{"r1", "readFile", Json{{"path", path("a.txt")}}},
                   {"r2", "readFile", Json{{"path", path("b.txt")}}},
                   {"c1", "runTerminalCommand", Json{{"command", "printf 'x' > made.txt"}}}};
    first.finish = QStringLiteral("tool_calls");
    ScriptedAnswer last;
    last.text = QStringLiteral("Done.");
    // This answerOf takes a ScriptedAnswer and is picked by argument type over the one above that
    // plays the user. The answers go out in the order they are queued.
    server.enqueue(answerOf(first));
    server.enqueue(answerOf(last));

    auto cancel = std::make_shared<llm::CancelToken>();
    auto draft = std::make_shared<ReplyDraft>(
        ChatMessage(ChatRole::model, QString()), [] { return true; }, QStringLiteral("scripted"), [](ReplyDraft &) {});
    AgentLoopSetup loopSetup;
    loopSetup.draft = draft;
    loopSetup.runner = std::make_shared<ToolRunner>(setup());
    genkit::GenerateRequest base;
    for (const char *name : {"readFile", "runTerminalCommand"})
        base.tools.push_back(genkit::ToolDefinition{name, name, Json{{"type", "object"}}});
    base.cancel = cancel;
    loopSetup.startRequest = startRequestWith(scriptedModel(server), base);
    loopSetup.provider = AiProvider::openAICompatible;
    loopSetup.isActive = [] { return true; };
    loopSetup.whenCancelled = cancel;
    // Keeps a retry from slowing the test down.
    loopSetup.retryDelay = [](int) { return std::chrono::milliseconds(5); };
    std::vector<genkit::Message> messages = {
        genkit::Message{genkit::Role::user, {genkit::Part::makeText("Look, then make a file.")}}};
    AgentLoop loop(std::move(loopSetup));
    EXPECT_EQ(runTask(loop.run(messages), 20000), AgentStop::answered);

    EXPECT_EQ(journal->events, (QStringList{"read a.txt", "read b.txt", "run printf 'x' > made.txt"}));
    EXPECT_EQ(journal->mostReadingAtOnce, 2);
    ASSERT_EQ(draft->toolCalls().size(), 3u);
    const ToolCall &command = draft->toolCalls()[2];
    // The draft holds the command together with its nested change, so the record made by the
    // runner reaches the reply.
    ASSERT_EQ(command.subagentChanges.size(), 1u);
    EXPECT_EQ(command.subagentChanges[0].ref(), "c1#0");
    EXPECT_EQ(command.subagentChanges[0].name(), "writeFile");
}
