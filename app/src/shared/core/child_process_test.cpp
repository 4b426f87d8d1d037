#include "shared/core/child_process.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/wait.h"

using pelto::ChildProcessOutcome;
using pelto::ChildProcessRequest;
using Ending = ChildProcessOutcome::Ending;
using namespace std::chrono_literals;

extern "C" char **environ;

namespace {

QList<QByteArray> currentEnvironment() {
    QList<QByteArray> entries;
    for (char **entry = environ; *entry; ++entry)
        entries.append(*entry);
    return entries;
}

ChildProcessRequest shell(const QByteArray &script) {
    ChildProcessRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script};
    request.environment = currentEnvironment();
    return request;
}

ChildProcessOutcome run(ChildProcessRequest request) {
    return testing_support::runTask(pelto::runChildProcess(std::move(request)));
}

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool processEnded(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] == 'Z';
}

TEST(ChildProcess, ReportsExitCodesOutputAndSignals) {
    const ChildProcessOutcome exited = run(shell("printf out; printf err >&2; exit 3"));
    EXPECT_EQ(exited.ending, Ending::exited);
    EXPECT_EQ(exited.exitCode, 3);
    EXPECT_EQ(exited.output, "out");
    EXPECT_EQ(exited.errorOutput, "err");

    const ChildProcessOutcome killed = run(shell("kill -9 $$"));
    EXPECT_EQ(killed.ending, Ending::exited);
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
}

TEST(ChildProcess, AFailedStartIsAnOutcomeWithTheSystemsReason) {
    ChildProcessRequest missingProgram = shell("true");
    missingProgram.program = "/nonexistent/program";
    const ChildProcessOutcome noProgram = run(missingProgram);
    EXPECT_EQ(noProgram.ending, Ending::failedToStart);
    EXPECT_EQ(noProgram.startError, ENOENT);

    ChildProcessRequest missingFolder = shell("true");
    missingFolder.folder = "/nonexistent/folder";
    const ChildProcessOutcome noFolder = run(missingFolder);
    EXPECT_EQ(noFolder.ending, Ending::failedToStart);
    EXPECT_EQ(noFolder.startError, ENOENT);
}

// Input larger than a pipe holds while the program answers as it reads: neither side may wait
// for the other.
TEST(ChildProcess, LargeInputAndOutputFlowSideBySide) {
    QByteArray input;
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i)
        input += QByteArray::number(i) + '\n';
    ChildProcessRequest request = shell("cat; printf done >&2");
    request.input = input;
    const ChildProcessOutcome outcome = run(request);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output.size(), input.size());
    EXPECT_TRUE(outcome.output == input);
    EXPECT_EQ(outcome.errorOutput, "done");
}

// A program that stops reading early: the rest of the input is dropped, the app lives on.
TEST(ChildProcess, InputThatIsNotReadIsDropped) {
    ChildProcessRequest request = shell("head -c 5");
    request.input = QByteArray(4 * 1024 * 1024, 'x');
    const ChildProcessOutcome outcome = run(request);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "xxxxx");
}

TEST(ChildProcess, ATimeOutEndsTheWholeGroupEvenWhenItIgnoresTheTerminateSignal) {
    // The shell and its background sleep both ignore the terminate signal; only the kill signal,
    // sent to the whole group after the grace period, ends them.
    ChildProcessRequest request = shell("trap '' TERM; sleep 30 & echo $$ $!; wait; wait");
    request.timeout = 300ms;
    request.grace = 300ms;
    const ChildProcessOutcome outcome = run(request);
    EXPECT_EQ(outcome.ending, Ending::timedOut);
    const QList<QByteArray> pids = outcome.output.trimmed().split(' ');
    ASSERT_EQ(pids.size(), 2) << outcome.output.toStdString();
    for (const QByteArray &pid : pids)
        EXPECT_TRUE(testing_support::waitUntil([&] { return processEnded(pid_t(pid.toInt())); }, 5000))
            << pid.toStdString();
}

TEST(ChildProcess, OutputBeyondTheLimitStopsTheProgram) {
    ChildProcessRequest request = shell("echo $$; exec yes");
    request.outputLimit = 1 << 20;
    const ChildProcessOutcome outcome = run(request);
    EXPECT_EQ(outcome.ending, Ending::outputTooLarge);
    EXPECT_LE(outcome.output.size(), (1 << 20) + 64 * 1024);
    const pid_t pid = pid_t(outcome.output.left(outcome.output.indexOf('\n')).toInt());
    EXPECT_TRUE(processEnded(pid));
}

TEST(ChildProcess, DescriptorsOfTheAppDoNotLeakIntoTheProgram) {
    const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaky, 3);
    const ChildProcessOutcome outcome = run(
        shell(QByteArray("ls /proc/self/fd; test -e /proc/self/fd/") + QByteArray::number(leaky) + " && echo leaked"));
    ::close(leaky);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(outcome.output.contains("leaked"));
}

TEST(ChildProcess, ArgumentsAndEnvironmentAreBytes) {
    ChildProcessRequest request = shell("printf '%s|%s' \"$1\" \"$PELTO_TEST_VALUE\"");
    request.arguments.append("name");
    request.arguments.append("caf\xe9");  // Latin-1, not UTF-8
    request.environment.append("PELTO_TEST_VALUE=\xff\xfe");
    const ChildProcessOutcome outcome = run(request);
    EXPECT_EQ(outcome.output, QByteArray("caf\xe9|\xff\xfe"));
}

}  // namespace

// A program that leaves a helper writing after it exits: with a wait for the output's end, what the
// helper writes within it is read, and a helper that holds the output longer does not hold up the
// run; without one, only what the pipes held at the exit is read.
TEST(ChildProcess, OutputAfterTheExitIsAwaitedOnlyWhenAsked) {
    using namespace std::chrono_literals;
    ChildProcessRequest waiting = shell("(sleep 0.2; echo late; sleep 3) & echo early");
    waiting.outputEndWait = 1500ms;
    const ChildProcessOutcome awaited = run(waiting);
    EXPECT_EQ(awaited.ending, ChildProcessOutcome::Ending::exited);
    EXPECT_EQ(awaited.output, "early\nlate\n");

    const ChildProcessOutcome unawaited = run(shell("(sleep 0.2; echo late) & echo early"));
    EXPECT_EQ(unawaited.output, "early\n");
}
