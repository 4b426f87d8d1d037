/*
 * Checks how process listings are read, how processes are found and carried as mentions, and how
 * they are controlled. Parsing and mentions work on fixed text, while the other tests use the live
 * system: they compare the app's listing with `ps` and signal `sleep` processes they start
 * themselves. In the control tests each step relies on the state the one before left behind, so
 * their order matters. The last one also goes through the tool, which takes the mentioned
 * processes from its context.
 */
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <gtest/gtest.h>

#include <QHash>

#include <QProcess>
#include <unistd.h>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/process_control.h"
#include "agent/tools/process_mentions.h"
#include "agent/tools/process_tool.h"
#include "agent/tools/running_processes.h"
#include "shared/core/child_process.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// Each line holds pid, parent pid, user, state, CPU share, memory in units of 1024 bytes, start
// time and command. The odd spots are deliberate test input: a decimal comma, a padded day ("Dec
// 4"), an empty command and a last line that must be skipped.
const char *const kPsText =
    "    1     0 root     Ss    0.0 11000 Fri Dec 18 02:27:01 2026 /sbin/init splash\n"
    "   42     2 root     I     0.0     0 Fri Dec 18 02:27:01 2026 \n"
    "  300     1 ann      Sl   12,5  2048 Fri Dec  4 09:05:33 2026 /usr/lib/firefox/firefox -P work\n"
    "  301   300 ann      T     0.0  1024 Fri Dec 18 10:00:00 2026 /opt/tools/bin/watcher --poll\n"
    "this line is not a process\n";
// Pid 301 has no entry here, so its name has to come from its command line.
const char *const kCommText = "1 systemd\n42 kworker/0:1-events\n300 firefox-bin\n";

TEST(RunningProcesses, ReadsTheTwoListingsOfPs) {
    const std::vector<RunningProcess> processes = parseUnixProcesses(kPsText, kCommText);
    // Five lines give four processes, as the line of plain words is dropped.
    ASSERT_EQ(processes.size(), 4u);
    // A kernel thread's name holds a "/" and is taken whole; its empty command line becomes the name.
    EXPECT_EQ(processes[1].name, "kworker/0:1-events");
    EXPECT_EQ(processes[1].command, "kworker/0:1-events");
    EXPECT_EQ(processes[2].name, "firefox-bin");
    EXPECT_EQ(processes[2].cpuPercent, 12.5);
    EXPECT_EQ(processes[2].memoryBytes, 2048 * 1024);
    // The two spaces before the day shrink to one. Start times are compared as text to recognise a
    // process, so their form has to be the same at each reading.
    EXPECT_EQ(processes[2].started, "Fri Dec 4 09:05:33 2026");
    // Without a short name: the last part of the program's path.
    EXPECT_EQ(processes[3].name, "watcher");
    // State `T` becomes `stopped`, and 1024 units of 1024 bytes become the text "1.0", not a
    // number.
    EXPECT_EQ(processes[3].toJson(), Json::parse(R"({"pid": 301, "name": "watcher", "command":
        "/opt/tools/bin/watcher --poll", "parentPid": 300, "user": "ann", "stopped": true, "cpuPercent": 0.0,
        "memoryMB": "1.0", "started": "Fri Dec 18 10:00:00 2026"})"));
}

TEST(RunningProcesses, ListsThisProcessAsPsSeesIt) {
    const std::vector<RunningProcess> processes = runTask(listRunningProcesses());
    const qint64 own = QCoreApplication::applicationPid();
    const auto self = std::find_if(processes.begin(), processes.end(), [own](const auto &p) { return p.pid == own; });
    ASSERT_NE(self, processes.end());
    // The system's own answer for the parent checks that the columns weren't mixed up.
    EXPECT_EQ(self->parentPid, qint64(getppid()));
    EXPECT_TRUE(self->command.contains("agent_tools_tests"));
}

// Compares names read by readProcessNames with the output of `ps` itself, taken moments apart.
TEST(RunningProcesses, ReadsTheSameShortNamesAsPs) {
    QProcess ps;
    // The empty headings after `=` keep `ps` from printing a header line, which would otherwise be
    // read as a process.
    ps.start("ps", {"-A", "-o", "pid=,comm="});
    ASSERT_TRUE(ps.waitForFinished(10'000));
    const std::optional<QString> read = readProcessNames();
    ASSERT_TRUE(read);
    // Splits at the first space after trimming and keeps the rest whole, so "42 Web Content" gives
    // pid 42 and the name "Web Content".
    const auto namesIn = [](const QString &text) {
        QHash<qint64, QString> names;
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QString trimmed = line.trimmed();
            names.insert(trimmed.section(u' ', 0, 0).toLongLong(), trimmed.section(u' ', 1).trimmed());
        }
        return names;
    };
    const QHash<qint64, QString> mine = namesIn(*read);
    const QHash<qint64, QString> theirs = namesIn(QString::fromUtf8(ps.readAllStandardOutput()));
    // Processes come and go between the two readings; those in both carry the same name. A kernel
    // worker's name says which queue it serves at the moment, which changes between readings.
    int compared = 0, steady = 0;
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        if (it.value().startsWith(QStringLiteral("kworker/")))
            continue;
        // Counted before the lookup, so that processes missing from the other reading weigh
        // against the check below.
        ++steady;
        if (!mine.contains(it.key()))
            continue;
        EXPECT_EQ(mine.value(it.key()), it.value()) << it.key();
        ++compared;
    }
    // Without this the test would pass even if the two readings shared no pid. With 100 steady
    // processes, at least 51 must have been compared.
    EXPECT_GT(compared, steady / 2);
    // Linux cuts a process's short name to 15 characters, so the end of "agent_tools_tests" is
    // lost here, while the full command line still holds it.
    EXPECT_EQ(mine.value(QCoreApplication::applicationPid()), QStringLiteral("agent_tools_tes"));
    // A directory that can't be read gives nullopt, not an empty text.
    EXPECT_FALSE(readProcessNames(QStringLiteral("/nonexistent-proc")));
}

TEST(ProcessMentions, RanksAndCarriesProcesses) {
    std::vector<RunningProcess> processes = parseUnixProcesses(kPsText, kCommText);
    // Two processes whose pids start with 12 are added to test the ranking; a pid and a name are
    // enough for that.
    RunningProcess twelve;
    twelve.pid = 12;
    twelve.name = "zsh";
    processes.push_back(twelve);
    RunningProcess other = twelve;
    other.pid = 1234;
    other.name = "bash";
    processes.push_back(other);
    const auto pidsFor = [&](const QString &query) {
        std::vector<qint64> pids;
        // 300 is passed as the app's own pid.
        for (const RunningProcess &p : matchingProcesses(processes, query, 300))
            pids.push_back(p.pid);
        return pids;
    };
    // The exact pid first, then pids that start with the digits; pid 1 and the app never.
    EXPECT_EQ(pidsFor("12"), (std::vector<qint64>{12, 1234}));
    // The search ignores case. "poll" in the next check is in no name, so it has to be found in
    // the command line.
    EXPECT_EQ(pidsFor("WATCH"), std::vector<qint64>{301});
    EXPECT_EQ(pidsFor("poll"), std::vector<qint64>{301});

    const pelto::Attachment attachment = processAttachment(processes[2]);
    EXPECT_EQ(attachment.name(), "firefox-bin (300)");
    EXPECT_EQ(attachment.data(),
              "pid: 300\nname: firefox-bin\nstarted: Fri Dec 4 09:05:33 2026\nparent pid: 1\n"
              "user: ann\nstopped: false\ncpu: 12.5%\nmemory: 2.0 MB\n"
              "command: /usr/lib/firefox/firefox -P work");
    // Of the four attachments one counts: the others lack a pid, have a pid that isn't a number,
    // or are plain text instead of a process.
    const pelto::MentionedProcesses mentioned = mentionedProcessesIn(
        {attachment, pelto::Attachment("x", "text/x-process", "name: no pid"),
         pelto::Attachment("y", "text/x-process", "pid: twelve"), pelto::Attachment("z", "text/plain", "pid: 5")});
    ASSERT_EQ(mentioned.keys(), QList<qint64>{300});
    EXPECT_EQ(mentioned[300].name, "firefox-bin");
    // The start time must survive the way through the attachment's text unchanged, as
    // controlProcess compares it with a fresh listing.
    EXPECT_EQ(mentioned[300].started, "Fri Dec 4 09:05:33 2026");
}

// A `sleep` of the test's own, and its mention as the user's attachment would carry it.
struct Sleeper {
    pelto::ChildProcess process;
    pelto::MentionedProcess mentioned;

    // The request is built in a lambda because `process` must be constructed before the
    // constructor's body runs. Scripts end in `exec`, so `sleep` takes over the shell's pid and
    // receives the signals itself.
    explicit Sleeper(const QByteArray &script)
        : process([&] {
              pelto::ChildProcessRequest request;
              request.program = "/bin/sh";
              request.arguments = {"-c", script};
              request.timeout = std::chrono::seconds(60);
              return request;
          }()) {
        process.start();
        const qint64 pid = process.processId();
        // Until the shell has become `sleep`.
        for (int attempt = 0; attempt < 50 && mentioned.name != "sleep"; ++attempt) {
            // Lists up to 50 times and keeps the latest name and start time seen. If `sleep` never
            // shows up, `mentioned` holds another name or none, which the caller can check.
            const std::vector<RunningProcess> listed = runTask(listRunningProcesses());
            for (const RunningProcess &p : listed)
                if (p.pid == pid)
                    mentioned = {p.name, p.pid, p.started};
        }
    }
};

// Cuts the wait from 5 to 2 seconds, since a process that ignores the signal uses all of it.
ProcessOperations quick() {
    ProcessOperations operations;
    operations.wait = std::chrono::seconds(2);
    return operations;
}

// Takes one process through its life: running, stopped, running again, ended. The whole results
// are compared, so an extra key such as a note would fail.
TEST(ControlProcess, InspectsPausesResumesAndEndsAMentionedProcess) {
    Sleeper sleeper("exec sleep 300");
    ASSERT_EQ(sleeper.mentioned.name, "sleep");
    const qint64 pid = sleeper.mentioned.pid;

    const Json inspected = runTask(controlProcess(sleeper.mentioned, ProcessAction::inspect));
    EXPECT_EQ(inspected["running"], true);
    EXPECT_EQ(inspected["stopped"], false);
    EXPECT_EQ(inspected["children"], Json::array());
    // `sleep` opens no port, and the key is left out rather than set to an empty list.
    EXPECT_FALSE(inspected.contains("listening"));

    EXPECT_EQ(runTask(controlProcess(sleeper.mentioned, ProcessAction::pause)),
              Json({{"pid", pid}, {"name", "sleep"}, {"action", "pause"}, {"running", true}, {"stopped", true}}));
    EXPECT_EQ(runTask(controlProcess(sleeper.mentioned, ProcessAction::resume)),
              Json({{"pid", pid}, {"name", "sleep"}, {"action", "resume"}, {"running", true}, {"stopped", false}}));
    // `stopped` is missing here, because a process that is gone has no state.
    EXPECT_EQ(runTask(controlProcess(sleeper.mentioned, ProcessAction::terminate)),
              Json({{"pid", pid}, {"name", "sleep"}, {"action", "terminate"}, {"running", false}}));
    // The same mention now finds no process with its pid, which is a normal answer and not an
    // error.
    EXPECT_EQ(runTask(controlProcess(sleeper.mentioned, ProcessAction::inspect)),
              Json({{"pid", pid}, {"running", false}, {"note", "It isn't running any more."}}));
}

TEST(ControlProcess, RefusesWhatTheUserDidNotMeanAndReportsWhatWouldNotQuit) {
    // An ignored signal stays ignored across `exec`, so this `sleep` survives terminate.
    Sleeper stubborn("trap '' TERM; exec sleep 300");
    // Takes the full 2 seconds, as the process doesn't go away.
    const Json kept = runTask(controlProcess(stubborn.mentioned, ProcessAction::terminate, quick()));
    EXPECT_EQ(kept["running"], true);
    EXPECT_EQ(kept["note"], "It hasn't quit yet; check again with inspect, or use kill if it won't.");

    // The pid now names a process that started at another time.
    pelto::MentionedProcess earlier = stubborn.mentioned;
    // The name still matches, so the refusal shows that the start time decides. The process has to
    // outlive this kill for the steps below.
    earlier.started = "Thu Jan 1 00:00:00 1970";
    EXPECT_EQ(runTask(controlProcess(earlier, ProcessAction::kill)),
              Json({{"error", "Process " + std::to_string(earlier.pid) +
                                  " has exited, and its number now belongs to another process (sleep), which the user "
                                  "didn't mention, so nothing was done."}}));
    ProcessOperations asApp = quick();
    // Giving the app's role to the sleeper tests the refusal without risking the test's own
    // process.
    asApp.ownPid = stubborn.mentioned.pid;
    EXPECT_EQ(runTask(controlProcess(stubborn.mentioned, ProcessAction::kill, asApp))["error"],
              "Process " + std::to_string(stubborn.mentioned.pid) + " is Pelto itself, so it can't be controlled.");

    const pelto::genkit::Tool tool = controlProcessTool(quick());
    const pelto::MentionedProcesses mentioned{{stubborn.mentioned.pid, stubborn.mentioned}};
    const pelto::genkit::ToolContext context{{pelto::runtime::kMentionedProcessesKey, mentioned}};
    // This pid isn't among the mentions, so the tool declines before it matters whether such a
    // process exists, and lists the processes it may act on.
    const Json refused = runTask(tool.run(Json{{"pid", 1234567}, {"action", "kill"}}, context));
    EXPECT_EQ(refused["declined"], true);
    EXPECT_EQ(refused["mentioned"], Json::array({Json{{"pid", stubborn.mentioned.pid}, {"name", "sleep"}}}));
    // The pid is fine but the action has no match in parseProcessAction; one sentence covers both
    // kinds of bad input.
    EXPECT_EQ(runTask(tool.run(Json{{"pid", stubborn.mentioned.pid}, {"action", "explode"}}, context)),
              Json({{"error", "Give the pid of a process the user mentioned and one of the actions."}}));
    // A process can't ignore SIGKILL, so this ends the one that survived terminate and leaves
    // nothing running after the test.
    EXPECT_EQ(runTask(tool.run(Json{{"pid", stubborn.mentioned.pid}, {"action", "kill"}}, context))["running"], false);
}

}  // namespace
