/*
 * Fires reply events at hooks parsed from inline settings or a sample project, and checks both
 * what the event returns and what it logs. Commands run in a real shell, HTTP hooks post to a
 * loopback server, and model questions go to a scripted coroutine. A typical test builds a reply
 * with `replyWith`, starts a `LogCapture`, drives one event through `runTask` and compares the
 * whole `HookOutcome`. The capture has to exist before the event fires, because a failure that
 * doesn't block shows up only in the log. Relative paths in hook commands land in the test
 * environment's folder, which is the reply's working folder.
 */
#include "agent/hooks/reply_hooks.h"
#include "agent/hooks/hook_settings.h"

#include "testing/log_capture.h"
#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::hooks;
using testing_support::LogCapture;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::TestEnvironment;

namespace {

// Leaves `runProcess` and `post` at their defaults, so hooks really start processes and send
// requests. `askModel` and `permissionMode` stay unset; a test that needs them sets them on the
// returned reply.
ReplyHooks replyWith(const QByteArray &settings, const QString &folder) {
    ReplyHooks reply;
    reply.hooks = parseClaudeHooks(settings, HookScope::project, folder + "/.claude/settings.json");
    reply.cwd = folder;
    reply.sessionId = "chat-1";
    return reply;
}

Json terminal(const char *command) { return Json{{"command", command}}; }

// A process that has ended may linger as a zombie until its new parent reaps it; it runs no more.
bool processIsGone(pid_t pid) {
    // The kernel drops a process's /proc entry once it has been reaped, so failing to open the
    // file means that the process is gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name sits in parentheses and may itself hold spaces or a ')', so the search runs
    // from the end. The state letter is two characters further on: in "123 (sleep) Z 1" the ')' is
    // at 10 and the Z at 12.
    const qsizetype end = line.lastIndexOf(')');
    // If the process vanishes between the open and the read, the line can be empty and `end` is
    // -1. That counts as not gone yet, and the caller's next poll finds no file.
    return end >= 0 && line.mid(end + 2, 1) == "Z";
}

// Shared by every call of `scriptedModel` in this test program, so a test clears it before
// counting questions.
QStringList askedQuestions;

QCoro::Task<QString> scriptedModel(QString question, std::optional<QString> model, std::chrono::milliseconds) {
    askedQuestions.append(question);
    if (model == "slow")
        throw HookModelTimeoutError("late");
    // Matches the event input's JSON inside the question, so "rm a" is refused and "ls" is not.
    // The refusal puts a sentence before its JSON object, which makes the test also cover finding
    // the verdict within prose.
    if (question.contains("\"command\":\"rm"))
        co_return QStringLiteral(R"(The command deletes files. {"ok": false, "reason": "It deletes files."})");
    co_return QStringLiteral(R"({"ok": true})");
}

}  // namespace

TEST(ReplyHooks, AProjectBashHookBlocksRm) {
    TestEnvironment environment;
    // The hook runs in a copy, so nothing it does can change the checked-in sample project.
    const QString project = environment.copyFolder(
        qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/hooks/testdata/guarded_project", "project");
    QFile settings(project + "/.claude/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const ReplyHooks reply = replyWith(settings.readAll(), project);

    const HookOutcome blocked = runTask(reply.beforeTool("runTerminalCommand", terminal("rm -rf build"), "call-1"));
    EXPECT_EQ(blocked.decision, HookDecision::block);
    EXPECT_EQ(blocked.reason, "rm is not allowed in this project; move files to trash/ instead.");

    // An allowed command must give an entirely empty outcome, with no context or reason left over,
    // hence the comparison with a default `HookOutcome`.
    EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("ls -la"), "call-2")), HookOutcome{});
    // The matcher names the terminal tool only, so other tools never reach the script.
    EXPECT_EQ(runTask(reply.beforeTool("readFile", Json{{"path", "rm"}}, std::nullopt)), HookOutcome{});
}

TEST(ReplyHooks, AHookPastItsTimeOutIsEndedWithEverythingItStarted) {
    // A child in the hook's process group, and one that started a session of its own and so is
    // out of reach of a signal to the group.
    const char *const commands[] = {
        R"(sleep 30 & echo $! > \"$CLAUDE_PROJECT_DIR/child.pid\"; wait)",
        R"(setsid -w sh -c 'echo $$ > \"$CLAUDE_PROJECT_DIR/child.pid\"; exec sleep 30' & wait)",
    };
    for (const char *command : commands) {
        TestEnvironment environment;
        const QString project = environment.root();
        // The command is spliced into a JSON string, which is why the scripts above write their
        // double quotes as \". `onFailure` is set to block so that the time-out is visible in the
        // outcome as well as in the log.
        const ReplyHooks reply =
            replyWith(R"({"hooks":{"PreToolUse":[{"hooks":[{"timeout":1,"onFailure":"block","command":")" +
                          QByteArray(command) + R"("}]}]}})",
                      project);
        // A quoting mistake in the settings would show here as a missing hook instead of as a
        // puzzling outcome further down.
        ASSERT_EQ(reply.hooks.size(), 1) << command;
        LogCapture log;
        const HookOutcome outcome = runTask(reply.beforeTool("runTerminalCommand", terminal("ls"), std::nullopt));
        const QString name = "The PreToolUse hook `" + reply.hooks[0].command + "` failed";
        EXPECT_EQ(outcome, (HookOutcome{std::nullopt, HookDecision::block, name + ": The hook took longer than 1s."}))
            << command;
        EXPECT_EQ(log.lines, QStringList{name + ": The hook took longer than 1s."});

        QFile pidFile(project + "/child.pid");
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << command;
        const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
        ASSERT_GT(child, 0);
        // The child may take a moment to disappear after the event returns, so this polls. It
        // sleeps for 30 seconds, while the time-out of 1 second and this wait of 5 end long before
        // that, so the child can't pass by finishing on its own.
        EXPECT_TRUE(testing_support::waitUntil([child] { return processIsGone(child); }, 5000)) << command;
    }
}

TEST(ReplyHooks, OutputThatIsNotJsonOrTooLargeIsAFailureNamingTheHook) {
    TestEnvironment environment;
    struct Case {
        const char *command;
        const char *failure;
    };
    // The first command prints an object that is never closed. The second prints 2000000 bytes,
    // past the limit of 1048576; its backslashes are escaped once for C++ and once for JSON, so
    // the shell sees '\0'.
    const Case cases[] = {
        {R"(echo '{"decision": "block"')", "Its output isn't valid JSON."},
        {"head -c 2000000 /dev/zero | tr '\\\\0' x", "Its output is larger than 1048576 bytes."},
    };
    for (const Case &c : cases) {
        // Only double quotes are escaped here, so a backslash in a case must already be doubled
        // for JSON.
        const QByteArray command = QByteArray(c.command).replace("\"", "\\\"");
        const ReplyHooks reply =
            replyWith(R"({"hooks":{"Stop":[{"hooks":[{"command":")" + command + R"("}]}]}})", environment.root());
        ASSERT_EQ(reply.hooks.size(), 1) << c.command;
        LogCapture log;
        // Neither hook asks to block on failure, so the stop goes ahead and the log line is the
        // only trace.
        EXPECT_EQ(runTask(reply.atStop(false, "done")), HookOutcome{}) << c.command;
        EXPECT_EQ(log.lines, QStringList{"The Stop hook `" + reply.hooks[0].command + "` failed: " + c.failure});
    }
}

TEST(ReplyHooks, HooksSeeTheirInputInTheOtherAgentsShape) {
    TestEnvironment environment;
    const QString project = environment.root();
    ReplyHooks reply = replyWith(R"({"hooks":{"PreToolUse":[{"hooks":[{"command":"cat > input.json"}]}],
        "Stop":[{"hooks":[{"command":"cat > stop.json","args":[]}]}]}})",
                                 project);
    // Without this callback the reply has no permission mode to report, and the expected input
    // below includes one.
    reply.permissionMode = [] { return std::optional<QString>("default"); };
    runTask(reply.beforeTool("readFile", Json{{"path", "lib/a.txt"}, {"maxResults", 3}}, "t1"));
    QFile input(project + "/input.json");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    // Compares the exact text, so key order counts: the common fields first, then the event's own.
    // Within `tool_input`, `maxResults` becomes `max_results`, and the relative `path` becomes a
    // `file_path` joined to the project folder.
    EXPECT_EQ(input.readAll(), "{\"session_id\":\"chat-1\",\"cwd\":\"" + project.toUtf8() +
                                   "\",\"permission_mode\":\"default\",\"hook_event_name\":\"PreToolUse\","
                                   "\"tool_name\":\"Read\",\"tool_input\":{\"max_results\":3,\"file_path\":\"" +
                                   project.toUtf8() + "/lib/a.txt\"},\"tool_use_id\":\"t1\"}");

    EXPECT_EQ(claudeToolInput("explore", Json{{"task", "look"}}, project),
              (Json{{"subagent_type", "Explore"}, {"prompt", "look"}}));
    // The agent name is trimmed, and a missing task gives a null `prompt` instead of leaving the
    // key out.
    EXPECT_EQ(claudeToolInput("task", Json{{"subagent", " reviewer "}}, project),
              (Json{{"subagent_type", "reviewer"}, {"prompt", nullptr}}));
}

TEST(ReplyHooks, HttpHooksPostToTheServerAndFailClearly) {
    TestEnvironment environment;
    environment.setVariable("HOOK_TOKEN", "sekrit");
    // Set but not listed in `allowedEnvVars`, so the X-Other header must arrive empty while the
    // Authorization header gets its token.
    environment.setVariable("OTHER_SECRET", "leak");
    LoopbackHttpServer server;
    struct Case {
        const char *name;
        ScriptedResponse response;
        int timeout;
        HookOutcome outcome;
        std::optional<QString> failure;
    };
    // Only a JSON object or an empty 204 counts as success. A plain word fails even with a good
    // status, though a command hook may print plain text as context.
    const Case cases[] = {
        {"a block",
         ScriptedResponse::json(R"({"decision":"block","reason":"audit says no"})"),
         5,
         {std::nullopt, HookDecision::block, "audit says no"},
         std::nullopt},
        {"204 adds nothing", ScriptedResponse::text("", 204), 5, {}, std::nullopt},
        {"a plain word", ScriptedResponse::text("fine"), 5, {}, "Its response isn't a JSON object."},
        {"a bad status", ScriptedResponse::text("oops", 500), 5, {}, "It answered with status 500."},
        {"a server that stalls",
         [] {
             ScriptedResponse stalled;
             stalled.hangBeforeHeaders = true;
             return stalled;
         }(),
         1,
         {},
         "The hook took longer than 1s."},
    };
    for (const Case &c : cases) {
        server.enqueue(c.response);
        const QByteArray settings = R"({"hooks":{"PostToolUse":[{"hooks":[{"type":"http","url":")" +
                                    server.baseUrl().toUtf8() + R"(/hook","timeout":)" + QByteArray::number(c.timeout) +
                                    R"(,"headers":{"Authorization":"Bearer ${HOOK_TOKEN}","X-Other":"$OTHER_SECRET"},
                                    "allowedEnvVars":["HOOK_TOKEN"]}]}]}})";
        const ReplyHooks reply = replyWith(settings, environment.root());
        LogCapture log;
        EXPECT_EQ(runTask(reply.afterTool("editFile", Json{{"path", "a"}}, Json{{"ok", true}}, "t", 12)), c.outcome)
            << c.name;
        EXPECT_EQ(log.lines, c.failure ? QStringList{"The PostToolUse hook `POST " + server.baseUrl() +
                                                     "/hook` failed: " + *c.failure}
                                       : QStringList{})
            << c.name;
        // The server keeps requests across the cases, so the last one belongs to this case. Even
        // the failing and stalled cases must have sent a complete request.
        const testing_support::RecordedRequest request = server.requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.value("authorization"), "Bearer sekrit");
        EXPECT_EQ(request.headers.value("x-other"), "");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_TRUE(request.body.contains("\"hook_event_name\":\"PostToolUse\""));
    }

    const ReplyHooks noScheme =
        replyWith(R"({"hooks":{"Stop":[{"hooks":[{"type":"http","url":"audit.test/h"}]}]}})", environment.root());
    LogCapture log;
    // An address without a scheme has to fail before anything is sent, so the request count must
    // not move.
    const qsizetype before = server.requests().size();
    runTask(noScheme.atStop(false, std::nullopt));
    EXPECT_EQ(log.lines, QStringList{"The Stop hook `POST audit.test/h` failed: audit.test/h isn't an http or https "
                                     "address."});
    EXPECT_EQ(server.requests().size(), before);
}

TEST(ReplyHooks, PromptHooksAskTheModel) {
    TestEnvironment environment;
    // The matcher uses the other agents' tool name: "Bash" picks events of `runTerminalCommand`.
    const QByteArray settings = R"({"hooks":{"PreToolUse":[{"matcher":"Bash","hooks":[
        {"type":"prompt","prompt":"Refuse commands that delete files: $ARGUMENTS"}]}]}})";
    ReplyHooks reply = replyWith(settings, environment.root());
    LogCapture log;
    // `askModel` is still unset, so the hook fails; as it doesn't ask to block on failure, the
    // command is let through.
    EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("rm a"), std::nullopt)), HookOutcome{});
    EXPECT_EQ(log.lines, QStringList{"The PreToolUse hook `Refuse commands that delete files: $ARGUMENTS` failed: No "
                                     "model to ask here."});

    askedQuestions.clear();
    reply.askModel = scriptedModel;
    EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("rm a"), std::nullopt)),
              (HookOutcome{std::nullopt, HookDecision::block, "It deletes files."}));
    EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("ls"), std::nullopt)), HookOutcome{});
    ASSERT_EQ(askedQuestions.size(), 2);
    // `$ARGUMENTS` is replaced by the event's input JSON. Checking with `contains` leaves room for
    // instructions placed around the hook's own prompt.
    EXPECT_TRUE(askedQuestions[0].contains("Refuse commands that delete files: {\"session_id\":\"chat-1\""));
}

TEST(ReplyHooks, TheSameCommandFromTwoFilesRunsOnce) {
    TestEnvironment environment;
    ReplyHooks reply =
        replyWith(R"({"hooks":{"Stop":[{"hooks":[{"command":"echo x >> count.txt"}]}]}})", environment.root());
    // Differs from the first hook only in scope and settings path, which must not make it count as
    // another hook.
    reply.hooks += parseClaudeHooks(R"({"hooks":{"Stop":[{"hooks":[{"command":"echo x >> count.txt"}]}]}})",
                                    HookScope::user, "/home/u/.claude/settings.json");
    runTask(reply.atStop(false, std::nullopt));
    QFile count(environment.root() + "/count.txt");
    ASSERT_TRUE(count.open(QIODevice::ReadOnly));
    // Each run appends a line, so a second run would leave "x\nx\n".
    EXPECT_EQ(count.readAll(), "x\n");
}

TEST(ReplyHooks, TimeOutsFollowTheEventAndTheType) {
    using namespace std::chrono_literals;
    TestEnvironment environment;
    struct Case {
        HookEvent event;
        HookType type;
        std::optional<int> timeout;
        QByteArray variable;  // CLAUDE_CODE_SESSIONEND_HOOKS_TIMEOUT_MS
        std::chrono::milliseconds expected;
        QString text;
    };
    // Session end has a short default of 1.5s and caps a hook's own time-out, so 90 becomes 60s,
    // while a stop hook keeps its 7200. The variable replaces only the default: a hook's own 3
    // wins over "2500", and zero, a word or a number too large to parse falls back to 1.5s.
    const Case cases[] = {
        {HookEvent::preToolUse, HookType::command, std::nullopt, "", 600s, "600s"},
        {HookEvent::stop, HookType::prompt, std::nullopt, "", 30s, "30s"},
        {HookEvent::stop, HookType::http, 7200, "", 7200s, "7200s"},
        {HookEvent::sessionEnd, HookType::command, std::nullopt, "", 1500ms, "1.5s"},
        {HookEvent::sessionEnd, HookType::command, 90, "", 60s, "60s"},
        {HookEvent::sessionEnd, HookType::command, std::nullopt, "2500", 2500ms, "2.5s"},
        {HookEvent::sessionEnd, HookType::command, std::nullopt, "0", 1500ms, "1.5s"},
        {HookEvent::sessionEnd, HookType::command, std::nullopt, "soon", 1500ms, "1.5s"},
        {HookEvent::sessionEnd, HookType::command, std::nullopt, "99999999999999999999", 1500ms, "1.5s"},
        {HookEvent::sessionEnd, HookType::http, 3, "2500", 3s, "3s"},
    };
    const ReplyHooks reply;
    for (const Case &c : cases) {
        // One reply serves all the cases, so this relies on `timeoutOf` reading the variable
        // afresh at each call.
        environment.setVariable("CLAUDE_CODE_SESSIONEND_HOOKS_TIMEOUT_MS", c.variable);
        AgentHook hook;
        hook.event = c.event;
        hook.type = c.type;
        hook.timeout = c.timeout;
        EXPECT_EQ(reply.timeoutOf(hook), c.expected) << eventName(c.event).toStdString() << " " << c.variable.data();
        EXPECT_EQ(durationText(reply.timeoutOf(hook)), c.text);
    }
}

TEST(ReplyHooks, AFailingHookBlocksOnlyWhereTheEventAllows) {
    TestEnvironment environment;
    const ReplyHooks reply = replyWith(R"({"hooks":{
        "PreToolUse":[{"hooks":[{"command":"exit 1","onFailure":"block"}]}],
        "SessionStart":[{"hooks":[{"command":"exit 1","onFailure":"block"}]}],
        "Stop":[{"hooks":[{"command":"echo broken >&2; exit 1"}]}]}})",
                                       environment.root());
    LogCapture log;
    EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("ls"), std::nullopt)),
              (HookOutcome{std::nullopt, HookDecision::block, "The PreToolUse hook `exit 1` failed."}));
    // A new session fires `SessionStart` before the prompt's own event. Its hook fails and asks to
    // block, yet the prompt must go through.
    EXPECT_EQ(runTask(reply.beforePrompt("hello", true)), HookOutcome{});
    EXPECT_EQ(runTask(reply.atStop(false, std::nullopt)), HookOutcome{});
    // Failures are logged whether or not they block. The detail after the colon is the hook's raw
    // error output, newline included, and is empty for a bare `exit 1`; the blocking reason above
    // drops the colon in that case.
    EXPECT_EQ(log.lines,
              (QStringList{"The PreToolUse hook `exit 1` failed: ", "The SessionStart hook `exit 1` failed: ",
                           "The Stop hook `echo broken >&2; exit 1` failed: broken\n"}));
}

TEST(ReplyHooks, ArgumentsAreQuotedForTheShellAndAMissingFolderStillRuns) {
    const QString gone = QStringLiteral("/nonexistent/pelto-project");
    const ReplyHooks reply = replyWith(R"({"hooks":{"UserPromptSubmit":[{"hooks":[{"command":"printf",
        "args":["%s|%s|%s","it's $HOME","${CLAUDE_PROJECT_DIR}/x","$CLAUDE_PROJECT_DIRECTORY"]}]}]}})",
                                       gone);
    // Shows that each argument reaches printf as one literal word: the apostrophe survives and
    // `$HOME` isn't expanded. `${CLAUDE_PROJECT_DIR}` is filled in, but the longer name that
    // merely starts with it is left alone. The plain output becomes the prompt's context.
    EXPECT_EQ(runTask(reply.beforePrompt("hello", false)).context,
              "it's $HOME|" + gone + "/x|$CLAUDE_PROJECT_DIRECTORY");
}

TEST(ReplyHooks, AsyncHooksNeitherWaitNorAddAnything) {
    TestEnvironment environment;
    const QString project = environment.root();
    const ReplyHooks reply = replyWith(R"({"hooks":{"UserPromptSubmit":[{"hooks":[
        {"command":"sleep 1; echo late > \"$CLAUDE_PROJECT_DIR/async.txt\"; echo context","async":true},
        {"command":"echo refused >&2; exit 3","async":true}]}]}})",
                                       project);
    LogCapture log;
    EXPECT_EQ(runTask(reply.beforePrompt("hello", false)), HookOutcome{});
    // The hook sleeps for a second before writing, so a file already here would mean that the
    // event had waited for it.
    EXPECT_FALSE(QFile::exists(project + "/async.txt"));
    // Waiting also keeps the environment's folder in place until the background hook has written
    // to it.
    EXPECT_TRUE(testing_support::waitUntil([&] { return QFile::exists(project + "/async.txt"); }, 10000));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !log.lines.isEmpty(); }, 5000));
    // The failure is logged after the event has returned, and with the word "async" in its text.
    // The hook that succeeds logs nothing, and its "context" output is dropped.
    EXPECT_EQ(log.lines, QStringList{"The async UserPromptSubmit hook `echo refused >&2; exit 3` failed: refused\n"});
}
