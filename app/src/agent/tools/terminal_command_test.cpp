#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/terminal_command.h"
#include "agent/tools/truncating_output.h"
#include "shared/core/orphan_reaper.h"
#include "shared/models/record_format_error.h"
#include "testing/running_processes.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using pelto::tools::TerminalCommandInput;
using pelto::tools::TerminalCommandOptions;

// The grace is always replaced by 300 ms, whatever the caller set, so commands that ignore the
// terminate signal are killed soon. The default limit of 20 seconds is there to end a test that
// hangs.
Json run(const QString &commandLine, TerminalCommandOptions options = {},
         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    options.grace = std::chrono::milliseconds(300);
    return testing_support::runTask(pelto::tools::runTerminalCommand(commandLine, limit, std::move(options)));
}

pelto::CommandSandbox sandboxFor(const QString &folder) {
    return pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, folder);
}

TEST(TerminalCommandInput, ReadsTheModelsInputAndWorksOutTheLimit) {
    struct Case {
        const char *input;
        qint64 userLimit;
        qint64 seconds;
    };
    // The first two cases fall back to the user's limit, and 0 and -30 are raised to 1. 5000 is
    // cut to 600 or to the user's limit, whichever is larger.
    const Case cases[] = {
        {R"({"command": "ls"})", 60, 60},
        {R"({"command": "ls", "timeoutSeconds": null})", 90, 90},
        {R"({"command": "ls", "timeoutSeconds": 0})", 60, 1},
        {R"({"command": "ls", "timeoutSeconds": -30})", 60, 1},
        {R"({"command": "ls", "timeoutSeconds": 2.7})", 60, 2},
        {R"({"command": "ls", "timeoutSeconds": 5000})", 120, 600},
        {R"({"command": "ls", "timeoutSeconds": 5000})", 1800, 1800},
        {R"({"command": "ls", "timeoutSeconds": 1e300})", 60, 600},
        // The user's own limit, read from the settings file unchecked, stays within what a timer holds.
        {R"({"command": "ls"})", 0, 1},
        {R"({"command": "ls"})", -60, 1},
        {R"({"command": "ls"})", 9000000000000000000, 2073600},
        {R"({"command": "ls", "timeoutSeconds": 1e300})", 9000000000000000000, 2073600},
    };
    for (const Case &c : cases) {
        const TerminalCommandInput input = TerminalCommandInput::fromJson(Json::parse(c.input));
        EXPECT_EQ(pelto::tools::commandTimeout(input, c.userLimit).count(), c.seconds) << c.input;
    }

    // The string "true" is not the JSON value true, so that flag stays off without an error,
    // unlike a `timeoutSeconds` given as a string, which throws.
    const TerminalCommandInput flags = TerminalCommandInput::fromJson(
        Json::parse(R"({"command": "x", "runInBackground": "true", "unsandboxed": true})"));
    EXPECT_FALSE(flags.runInBackground);
    EXPECT_TRUE(flags.unsandboxed);
    for (const char *bad : {R"({"command": 3})", R"({})", R"({"command": "ls", "timeoutSeconds": "5"})"})
        EXPECT_THROW(TerminalCommandInput::fromJson(Json::parse(bad)), pelto::RecordFormatError) << bad;
}

TEST(TruncateOutputStart, KeepsTheLast16000Characters) {
    const QString exact(16000, u'w');
    EXPECT_EQ(pelto::truncateOutputStart(exact), exact);
    EXPECT_EQ(pelto::truncateOutputStart(u'z' + exact), "… (1 earlier characters)\n" + exact);
    // The cut would begin inside a surrogate pair: the pair's half goes with the left-out part.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The text is 1 + 2 + 15999 = 16002 UTF-16 units. Keeping the last 16000 would start at the
    // emoji's second half, so the cut moves one unit on: 3 are left out and 15999 stay.
    EXPECT_EQ(pelto::truncateOutputStart(u'z' + emoji + QString(15999, u'w')),
              "… (3 earlier characters)\n" + QString(15999, u'w'));
}

TEST(ModelCommandEnvironment, TurnsOffGitPromptsButKeepsWhatTheUserSet) {
    testing_support::TestEnvironment environment;
    environment.setVariable("PAGER", "less");
    // Cleared so that the default applies, even if the machine running the test has its own
    // GIT_PAGER.
    qunsetenv("GIT_PAGER");
    const QMap<QString, QString> variables =
        pelto::tools::modelCommandEnvironmentWith(QMap<QString, QString>{{"PATH", "/login/bin"}});
    // Missing from the map means left alone: the command inherits "less" from the app's
    // environment, as the run below shows.
    EXPECT_FALSE(variables.contains("PAGER"));
    EXPECT_EQ(variables.value("GIT_PAGER"), "cat");
    EXPECT_EQ(variables.value("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(variables.value("GIT_EDITOR"), "true");
    EXPECT_EQ(variables.value("PATH"), "/login/bin");

    // What the command really sees.
    const Json seen = run("echo \"$PAGER $GIT_PAGER\"");
    EXPECT_EQ(seen["stdout"], "less cat\n");
}

TEST(RunTerminalCommand, RunsInTheShellAndReportsBothStreams) {
    testing_support::TestEnvironment environment;
    environment.setVariable("SHELL", "/bin/bash");
    QDir().mkpath(environment.root() + "/work");
    TerminalCommandOptions inFolder;
    inFolder.folder = environment.root() + "/work";
    // The pause between C3 and A9 makes them likely to arrive in separate chunks, which must still
    // decode to one "é". The FF is never valid in UTF-8 and becomes the replacement character
    // U+FFFD, the bytes EF BF BD in the expected text.
    const Json ran = run("pwd; echo oops >&2; printf '\\xc3'; sleep 0.2; printf '\\xa9\\xff'; exit 3", inFolder);
    EXPECT_EQ(ran, Json::parse(R"({"exitCode": 3, "stdout": ")" + (environment.root() + "/work").toStdString() +
                               "\\n\xC3\xA9\xEF\xBF\xBD\", \"stderr\": \"oops\\n\"}"));

    // Without a folder the command starts at home.
    EXPECT_EQ(run("pwd")["stdout"], (environment.home() + "\n").toStdString());

    TerminalCommandOptions missing;
    missing.folder = environment.root() + "/gone";
    EXPECT_EQ(
        run("true", missing),
        Json({{"error", ("The working directory " + environment.root() + "/gone doesn't exist.").toStdString()}}));

    // The shell itself doesn't exist here, so the process fails to start and the result is an
    // error naming the program, not an exit code.
    environment.setVariable("SHELL", (environment.root() + "/no-shell").toUtf8());
    const Json unstartable = run("true");
    ASSERT_TRUE(unstartable.contains("error"));
    EXPECT_TRUE(unstartable["error"].get<QString>().contains("no-shell"));

    // 300000 characters keep their first and last 8000.
    environment.setVariable("SHELL", "/bin/bash");
    // 300000 letters plus "END" are 300003 characters; with 8000 kept at each end, 284003 are left
    // out.
    const QString big = run("head -c 300000 /dev/zero | tr '\\0' a; echo -n END")["stdout"].get<QString>();
    EXPECT_TRUE(big.contains("(284003 characters left out)")) << big.mid(7990, 60).toStdString();
    EXPECT_TRUE(big.endsWith("aEND"));
}

TEST(RunTerminalCommand, EndsTheWholeTreeAtTheLimitAndKeepsWhatItPrinted) {
    testing_support::TestEnvironment environment;
    environment.setVariable("SHELL", "/bin/bash");

    // The shell or its sleep would run for over an hour, so the result can only come from the
    // limit. SIGTERM is enough here, hence -15.
    const Json plain = run("echo started; sleep 4251.5", {}, std::chrono::milliseconds(500));
    EXPECT_EQ(plain, Json::parse(R"({"exitCode": -15, "stdout": "started\n", "stderr": "", "timedOut": true})"));

    // An ignored signal stays ignored in child processes, so the background sleep resists SIGTERM
    // just as the shell does. Both need SIGKILL after the grace, which gives -9. The unusual
    // duration lets the check below find exactly this sleep among the running processes.
    const Json stubborn = run("trap '' TERM; echo partial; sleep 4252.5 & while :; do sleep 0.1; done", {},
                              std::chrono::milliseconds(500));
    EXPECT_EQ(stubborn["exitCode"], -9);
    EXPECT_EQ(stubborn["stdout"], "partial\n");
    EXPECT_EQ(stubborn["timedOut"], true);
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("4252.5") == 0; }, 5000));

    // A process that left the command's session and lost its parent is still the command's.
    pelto::adoptOrphans();
    // The subshell exits at once after putting the sleep in the background, and setsid gives it a
    // session of its own, so neither parent nor session leads back to the command.
    const Json escaping = run("(setsid sleep 4253.5 &); echo left; sleep 30", {}, std::chrono::milliseconds(500));
    EXPECT_EQ(escaping["stdout"], "left\n");
    EXPECT_EQ(escaping["timedOut"], true);
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("4253.5") == 0; }, 5000));

    // A child left running in the background holds the output open but does not hold up the call.
    const Json leaving = run("sleep 20 & echo done", {}, std::chrono::seconds(10));
    // The missing `timedOut` shows that the call ended with the shell: waiting for the sleep of 20
    // seconds would have run into the limit of 10.
    EXPECT_EQ(leaving, Json::parse(R"({"exitCode": 0, "stdout": "done\n", "stderr": ""})"));

    auto cancel = std::make_shared<pelto::llm::CancelToken>();
    // Fires from the event loop while `run` is waiting. The result then has the -15 of a
    // terminated command but no `timedOut`, as the limit never passed.
    QTimer::singleShot(300, cancel.get(), [cancel] { cancel->cancel(); });
    TerminalCommandOptions cancellable;
    cancellable.cancel = cancel;
    EXPECT_EQ(run("sleep 4254.5", cancellable), Json::parse(R"({"exitCode": -15, "stdout": "", "stderr": ""})"));
}

TEST(RunTerminalCommand, RunsInsideTheSandboxOrNotAtAll) {
    testing_support::TestEnvironment environment;
    environment.setVariable("SHELL", "/bin/bash");
    const QString project = environment.root() + "/project";
    QDir().mkpath(project);
    TerminalCommandOptions sandboxed;
    sandboxed.folder = project;
    sandboxed.sandbox = sandboxFor(project);
    // Outside the project and the temporary folders everything is read-only.
    const QString outside = "/var/tmp/pelto-sandbox-escape-" + QString::number(QCoreApplication::applicationPid());
    // Joined with `&&`, so the failing exit code comes from the second write only if the first
    // succeeded; inside.txt confirms that it did.
    const Json inside = run("echo made > inside.txt && echo escaped > " + outside, sandboxed);
    EXPECT_NE(inside["exitCode"], 0);
    EXPECT_EQ(inside["sandboxed"], true);
    EXPECT_TRUE(QFile::exists(project + "/inside.txt"));
    EXPECT_FALSE(QFile::exists(outside));
    // Cleans up in case the expectation above failed and the file was created after all.
    QFile::remove(outside);

    const Json stubborn =
        run("trap '' TERM; echo partial; while :; do sleep 0.1; done", sandboxed, std::chrono::milliseconds(500));
    EXPECT_EQ(stubborn["stdout"], "partial\n");
    EXPECT_EQ(stubborn["timedOut"], true);
    EXPECT_EQ(stubborn["sandboxed"], true);

    TerminalCommandOptions broken = sandboxed;
    // This path differs from the `bwrap` on PATH, so sandboxCanRun probes it directly and finds
    // that it can't run. The missing refused.txt then shows that the command wasn't run unconfined
    // instead.
    broken.sandbox->executable = environment.root() + "/no-bwrap";
    const Json refused = run("touch refused.txt", broken);
    EXPECT_TRUE(refused["error"].get<QString>().startsWith("The command didn't run: commands run in a sandbox"));
    EXPECT_FALSE(QFile::exists(project + "/refused.txt"));
}

TEST(RunTerminalCommandTool, ReadsItsContextAndHandsBackgroundCommandsOn) {
    testing_support::TestEnvironment environment;
    environment.setVariable("SHELL", "/bin/bash");
    const QString project = environment.root() + "/project";
    QDir().mkpath(project);
    std::optional<QString> backgroundFolder;
    bool backgroundSandboxed = false;
    // Stands in for the background starter: it records what the tool hands over and starts
    // nothing. The captured locals outlive the calls made below.
    const pelto::genkit::Tool tool = pelto::tools::runTerminalCommandTool(
        [&](QString, std::optional<QString> folder, std::optional<pelto::CommandSandbox> sandbox) -> QCoro::Task<Json> {
            backgroundFolder = folder;
            backgroundSandboxed = sandbox.has_value();
            co_return Json{{"processId", 7}};
        });
    EXPECT_EQ(tool.definition.name, "runTerminalCommand");
    // The shell is named when the tool is built, so SHELL had to be set before that.
    EXPECT_TRUE(tool.definition.description.contains("(linux, `/bin/bash`)"));
    EXPECT_EQ(tool.definition.inputSchema["required"], Json::array({"command"}));

    pelto::genkit::ToolContext context;
    context[pelto::runtime::kWorkingDirectoryKey] = project;
    // An int on purpose or not, this is the first type userLimitIn tries. One second is enough for
    // `pwd` and cuts off the `sleep 30` below.
    context[pelto::runtime::kTimeoutSecondsKey] = 1;
    context[pelto::runtime::kCommandSandboxKey] = sandboxFor(project);
    const auto call = [&](const char *input) {
        return testing_support::runTask(tool.run(Json::parse(input), context));
    };
    const Json sandboxed = call(R"({"command": "pwd"})");
    EXPECT_EQ(sandboxed["stdout"], (project + "\n").toStdString());
    EXPECT_EQ(sandboxed["sandboxed"], true);
    EXPECT_FALSE(call(R"({"command": "pwd", "unsandboxed": true})").contains("sandboxed"));
    EXPECT_EQ(call(R"({"command": "sleep 30"})")["timedOut"], true);

    // The starter's JSON comes back unchanged, and `npm` is never run. The folder and sandbox from
    // the context must have reached the starter.
    EXPECT_EQ(call(R"({"command": "npm run dev", "runInBackground": true, "timeoutSeconds": 1})"),
              Json({{"processId", 7}}));
    EXPECT_EQ(backgroundFolder, project);
    EXPECT_TRUE(backgroundSandboxed);
}

}  // namespace
