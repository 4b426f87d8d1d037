/*
 * Runs real shell commands through the three background tools (start, read, stop) and compares
 * their JSON answers. The tools in a fixture are built on one tabs controller, so a process
 * started by one is found by the others through its processId, and the tests can look at the same
 * tab the user would see. Output is handed over once: what a start or a read returned is gone from
 * the next read, which is why some checks join two results. The commands sleep, print or serve for
 * a few seconds, so the waits and their limits are part of what is tested.
 */
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/background_tools.h"
#include "agent/tools/running_processes.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "testing/running_processes.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using pelto::TerminalTabsController;
using testing_support::runTask;

Json callTool(const pelto::genkit::Tool &tool, Json input, pelto::genkit::ToolContext context = {}) {
    return runTask(tool.run(std::move(input), std::move(context)), 60000);
}

// Members are built in order and destroyed in reverse, so the controller exists before the tools
// made from it and outlives them.
struct Fixture {
    testing_support::TestEnvironment environment;
    TerminalTabsController tabs;
    pelto::genkit::Tool terminal = pelto::tools::runTerminalCommandTool(pelto::tools::backgroundCommandStart(tabs));
    pelto::genkit::Tool read = pelto::tools::readBackgroundOutputTool(tabs);
    pelto::genkit::Tool stop = pelto::tools::stopBackgroundProcessTool(tabs);

    Fixture() { environment.setVariable("SHELL", "/bin/bash"); }

    Json start(const QString &command) {
        return callTool(terminal, Json{{"command", command}, {"runInBackground", true}});
    }
};

TEST(BackgroundCommands, AServerIsAwaitedFoundOnItsPortAndStoppedWithItsChild) {
    Fixture f;
    // The server comes up after the start has returned, so the read below is the one that waits.
    const Json started = f.start("sleep 3017 & sleep 3; exec python3 -u -m http.server 0 --bind 127.0.0.1");
    ASSERT_TRUE(started.contains("processId")) << started.dump();
    const int id = started["processId"];
    EXPECT_EQ(f.tabs.state().tabs.size(), 1u);

    const Json ready = callTool(f.read, Json{{"processId", id}, {"waitSeconds", 20}, {"waitFor", "^Serving HTTP"}});
    const QString output = started["output"].get<QString>() + ready["output"].get<QString>();
    EXPECT_FALSE(ready.contains("matched")) << ready.dump();
    EXPECT_EQ(ready["running"], true);
    // Port 0 in the command lets the system pick a free port, so the number can only come from the
    // server's own line.
    const QRegularExpressionMatch port = QRegularExpression("port (\\d+)").match(output);
    ASSERT_TRUE(port.hasMatch()) << output.toStdString();

    const std::shared_ptr<pelto::tools::BackgroundProcess> process = f.tabs.background(id);
    const QStringList listening = runTask(pelto::tools::listeningPortsOf(process->processId()));
    EXPECT_EQ(listening, QStringList{"127.0.0.1:" + port.captured(1)});
    // The odd duration marks this one process among the machine's others. exec turned the shell
    // into python3, so the sleep begun before it is now the server's child, and a stop must reach
    // both.
    EXPECT_EQ(testing_support::runningProcessesWith("sleep 3017"), 1);

    const Json stopped = callTool(f.stop, Json{{"processId", id}});
    EXPECT_EQ(stopped["stopped"], true);
    EXPECT_EQ(stopped["running"], false);
    // Polled, since the child may take a moment longer to vanish than the process that was
    // stopped.
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("sleep 3017") == 0; }));
    // The tab stays until the user closes it, showing how the command ended.
    ASSERT_EQ(f.tabs.state().tabs.size(), 1u);
    EXPECT_TRUE(f.tabs.state().tabs[0]->terminal().screenText().contains("[exited "));
}

TEST(BackgroundCommands, ReadsWhatIsNewWaitingOnlyAsLongAsItMust) {
    Fixture f;
    // 3,000,000 characters nobody read: the read keeps the end and counts everything before it.
    const Json loud = f.start("python3 -c \"import sys; sys.stdout.write('x' * 3000000)\"");
    const Json loudEnd = callTool(f.read, Json{{"processId", loud["processId"]}, {"waitSeconds", 30}});
    const QString all = loud["output"].get<QString>() + loudEnd["output"].get<QString>();
    // 3,000,000 printed less the last 16,000 kept leaves 2,984,000 counted. The results are joined
    // because the text may come with the start or with the read.
    EXPECT_EQ(all, "… (2984000 earlier characters)\n" + QString(16000, u'x'));
    EXPECT_EQ(loudEnd["exitCode"], 0);

    // A pattern is searched only in what was not read yet.
    const Json echoed = f.start("echo ready; sleep 30");
    EXPECT_EQ(echoed["output"], "ready\n");
    // The start already returned "ready", so nothing unread can match: the read lasts its full
    // second and reports matched as false. A pattern that is found leaves that key out, as the
    // server test expects.
    const Json again =
        callTool(f.read, Json{{"processId", echoed["processId"]}, {"waitSeconds", 1}, {"waitFor", "ready"}});
    EXPECT_EQ(again, Json({{"processId", echoed["processId"]}, {"running", true}, {"matched", false}, {"output", ""}}));

    // A long wait ends with the command.
    std::shared_ptr<pelto::tools::BackgroundProcess> brief =
        f.tabs.runInBackground("sleep 1; echo done", f.environment.home(), std::nullopt);
    QElapsedTimer clock;
    clock.start();
    const Json ended = runTask(brief->read(std::chrono::seconds(10)));
    // The command needs about one second and the read may take ten; a limit of eight tells an
    // early return from a full wait and leaves room for a slow machine.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(ended, Json({{"processId", brief->id()}, {"running", false}, {"exitCode", 0}, {"output", "done\n"}}));
    // Stopping what already ended signals nothing and hands over what was left.
    EXPECT_EQ(
        runTask(brief->stop()),
        Json({{"processId", brief->id()}, {"running", false}, {"exitCode", 0}, {"output", ""}, {"stopped", true}}));
}

TEST(BackgroundCommands, APatternThatBacktracksWithoutEndStopsTheReadNotTheWindow) {
    Fixture f;
    // The first sleep makes the text arrive while the read is waiting. The nested repeats of
    // (a+)+$ can split 10,000 letters in a vast number of ways, and the "!" before the line end
    // makes them fail.
    const Json started = f.start("sleep 3; python3 -c \"print('a' * 10000 + '!')\"; sleep 30");
    int ticks = 0;
    // A timer fires only while the event loop turns, so a tick shows the loop was running during
    // the read.
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&ticks] { ++ticks; });
    painter.start(5);
    const Json read =
        callTool(f.read, Json{{"processId", started["processId"]}, {"waitSeconds", 5}, {"waitFor", "(a+)+$"}});
    EXPECT_EQ(read, Json({{"error", pelto::tools::WaitPattern::tooSlowText()}}));
    EXPECT_GT(ticks, 0);
    // The output was not taken by the failed read.
    const Json later = callTool(f.read, Json{{"processId", started["processId"]}});
    EXPECT_TRUE(later["output"].get<QString>().startsWith("aaaa"));
}

TEST(BackgroundCommands, MistakesComeBackAsSentences) {
    Fixture f;
    const Json started = f.start("sleep 30");
    const int id = started["processId"];
    // An unknown id is answered with the processes that do exist, so the caller can choose again;
    // a bad pattern gets only its error.
    const Json listed = Json::array({Json{{"processId", id}, {"command", "sleep 30"}, {"running", true}}});
    const struct {
        Json input;
        Json result;
    } cases[] = {
        {Json{{"processId", 99}},
         Json{{"error", "There is no background process 99; it may have been stopped or its tab closed."},
              {"processes", listed}}},
        {Json::object(),
         Json{{"error", "There is no background process null; it may have been stopped or its tab closed."},
              {"processes", listed}}},
        {Json{{"processId", "one"}},
         Json{{"error", "There is no background process one; it may have been stopped or its tab closed."},
              {"processes", listed}}},
        {Json{{"processId", id}, {"waitFor", "(unclosed"}},
         Json{{"error", "waitFor isn't a valid regular expression: missing closing parenthesis"}}},
        // A negative wait and an empty pattern return at once.
        {Json{{"processId", id}, {"waitSeconds", -5}, {"waitFor", ""}},
         Json{{"processId", id}, {"running", true}, {"output", ""}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(callTool(f.read, c.input), c.result) << c.input.dump();

    // Closing the tab takes the process off the list, unlike a stop, which leaves the tab in
    // place. The list in the next answer is therefore empty.
    f.tabs.close(id);
    EXPECT_EQ(callTool(f.stop, Json{{"processId", id}}),
              Json({{"error", "There is no background process " + std::to_string(id) +
                                  "; it may have been stopped or its tab closed."},
                    {"processes", Json::array()}}));

    const Json nowhere = callTool(f.terminal, Json{{"command", "true"}, {"runInBackground", true}},
                                  {{pelto::runtime::kWorkingDirectoryKey, f.environment.root() + "/gone"}});
    EXPECT_EQ(
        nowhere,
        Json({{"error", ("The working directory " + f.environment.root() + "/gone doesn't exist.").toStdString()}}));

    // A sandbox that cannot run leaves a tab that says why.
    pelto::CommandSandbox broken =
        pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, f.environment.home());
    // Only the executable is replaced, so the start fails on the missing program and not on
    // another sandbox setting.
    broken.executable = f.environment.root() + "/no-bwrap";
    const Json refused = callTool(f.terminal, Json{{"command", "true"}, {"runInBackground", true}},
                                  {{pelto::runtime::kCommandSandboxKey, broken}});
    EXPECT_EQ(refused, Json({{"error", pelto::tools::noSandboxText()}}));
    // The failed start still added a tab, the newest and so the last. The tool's answer carries
    // the general sandbox text, while the tab shows the start error and an exit code of -1.
    const std::shared_ptr<pelto::TerminalTab> last = f.tabs.state().tabs.back();
    EXPECT_EQ(last->exitCode(), -1);
    EXPECT_TRUE(last->terminal().screenText().startsWith("Couldn't start the command: "))
        << last->terminal().screenText().toStdString();
}

}  // namespace
