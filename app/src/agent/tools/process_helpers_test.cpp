/*
 * Checks how command lines, the login shell's PATH and the child environment are built, how long
 * output is cut in the middle, and how a process tree is listed and killed. The shell tests steer
 * the code through the SHELL variable of a TestEnvironment, and coroutines are driven to their end
 * with runTask(). The last test starts real processes and reads /proc to see whether they are
 * still running, so it relies on Linux.
 */
#include "agent/tools/process_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "agent/tools/kill_process_tree.h"
#include "agent/tools/truncating_output.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

TEST(ProcessHelpers, RunsCommandLinesInTheUsersShellOrItsSandbox) {
    testing_support::TestEnvironment environment;
    environment.setVariable("SHELL", "/bin/bash");
    EXPECT_EQ(pelto::commandInvocation("make -j8", nullptr),
              (pelto::ProgramInvocation{"/bin/bash", {"-c", "make -j8"}}));
    // An empty SHELL counts as unset. It stays empty for the sandbox part below, which is why
    // /bin/sh is expected there as well.
    environment.setVariable("SHELL", "");
    EXPECT_EQ(pelto::shellInvocation(), (pelto::ProgramInvocation{"/bin/sh", {"-c"}}));

    pelto::CommandSandbox sandbox;
    sandbox.executable = "/usr/bin/bwrap";
    const pelto::ProgramInvocation wrapped = pelto::commandInvocation("ls", &sandbox);
    EXPECT_EQ(wrapped.program, "/usr/bin/bwrap");
    // Only the last four arguments are compared, so the sandbox's own options before "--" can
    // change without breaking this test.
    EXPECT_EQ(wrapped.arguments.mid(wrapped.arguments.size() - 4), (QStringList{"--", "/bin/sh", "-c", "ls"}));
}

TEST(ProcessHelpers, FindsThePathBetweenTheLoginShellsMarkers) {
    // Two adjacent markers give an empty string, not nullopt: the parser reports what was printed,
    // and loginShellEnvironment() is the one that treats an empty PATH as no answer.
    const struct {
        const char *output;
        std::optional<QString> path;
    } cases[] = {
        {"__PELTO_PATH__/usr/bin:/opt/bin__PELTO_PATH__", "/usr/bin:/opt/bin"},
        {"Welcome!\n__PELTO_PATH__ /a:/b \n__PELTO_PATH__bye\n", "/a:/b"},
        {"only one __PELTO_PATH__/a", std::nullopt},
        {"no markers", std::nullopt},
        {"__PELTO_PATH____PELTO_PATH__", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pelto::loginShellPathIn(QString::fromUtf8(c.output)), c.path) << c.output;
}

TEST(ProcessHelpers, TakesThePathFromTheLoginShellOncePerRun) {
    testing_support::TestEnvironment environment;
    // A stand-in login shell that prints around the markers, as start-up files do.
    const QString shell = environment.writeFile(
        "fake-shell", "#!/bin/sh\necho 'motd'\nprintf '%s%s%s' __PELTO_PATH__ /login/bin:/usr/bin __PELTO_PATH__\n");
    // The script is started as the program itself, so it needs the execute permission. It ignores
    // the "-i -l -c" arguments and prints its own markers.
    QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.setVariable("SHELL", shell.toUtf8());
    const auto first = testing_support::runTask(pelto::loginShellEnvironment());
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (QMap<QString, QString>{{"PATH", "/login/bin:/usr/bin"}}));
    // Once per run: whatever the first answer of this run was (another test may have asked
    // first), a later shell is not asked again.
    const auto remembered = testing_support::runTask(pelto::commandEnvironment());
    // This shell prints nothing, so asking it would give no PATH.
    environment.setVariable("SHELL", "/bin/false");
    EXPECT_EQ(testing_support::runTask(pelto::commandEnvironment()), remembered);

    const QList<QByteArray> entries = pelto::processEnvironmentWith(*first);
    EXPECT_TRUE(entries.contains("PATH=/login/bin:/usr/bin"));
    // The app's own PATH entry must have been removed, not merely followed by the new one.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const QByteArray &e) { return e.startsWith("PATH="); }),
              1);
}

TEST(TruncatingOutput, KeepsTheStartAndTheEndOfLongOutput) {
    // The start and the end may each keep 8000 characters, so 16000 pass uncut. One more pushes
    // out a single character from the middle: with 8000 a's, 8000 b's and a c, the first b is lost
    // and 7999 remain.
    const QString a(8000, u'a'), b(8000, u'b');
    const struct {
        const char *name;
        QStringList chunks;
        QString expected;
    } cases[] = {
        {"exactly the limit", {a, b}, a + b},
        {"one more", {a, b + "c"}, a + "\n… (1 characters left out) …\n" + QString(7999, u'b') + "c"},
        {"in one chunk", {a + "x" + b}, a + "\n… (1 characters left out) …\n" + b},
        {"nothing", {"", ""}, ""},
    };
    for (const auto &c : cases) {
        pelto::TruncatingOutput output;
        for (const QString &chunk : c.chunks)
            output.write(chunk);
        EXPECT_EQ(output.toString(), c.expected) << c.name;
    }

    // 3000 chunks of 100 make 300000 characters; less the 16000 kept, 284000 are left out. The
    // last chunk has index 2999 and so consists of nines.
    pelto::TruncatingOutput many;
    for (int i = 0; i < 3000; ++i)
        many.write(QString(100, QChar(u'0' + i % 10)));
    const QString text = many.toString();
    EXPECT_TRUE(text.startsWith(QString(100, u'0') + QString(100, u'1')));
    EXPECT_TRUE(text.contains("\n… (284000 characters left out) …\n"));
    EXPECT_TRUE(text.endsWith(QString(100, u'9')));
}

TEST(TruncatingOutput, NeverSplitsASurrogatePair) {
    // This character takes two UTF-16 units. After 7999 a's only one unit is free in the first
    // 8000, so the start has to stop one short.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    pelto::TruncatingOutput output;
    output.write(QString(7999, u'a') + emoji + QString(9000, u'b'));
    const QString text = output.toString();
    EXPECT_TRUE(text.startsWith(QString(7999, u'a') + "\n… ("));  // the pair went to the tail
    EXPECT_FALSE(text.back().isHighSurrogate());
    pelto::TruncatingOutput tail;
    tail.write(QString(8000, u'a'));
    tail.write(emoji + QString(7999, u'b') + u'c');  // the tail's last 8000 would begin mid-pair
    EXPECT_TRUE(tail.toString().endsWith("\n" + QString(7999, u'b') + u'c'));
}

TEST(KillProcessTree, ReadsTheTreeFromPsDepthFirst) {
    // Each row holds a pid and its parent's pid. Below 10 are 11 and 12, and 13 is a child of 11;
    // 10 itself is not listed. The rows that lack two numbers are skipped, and 20 belongs to
    // another branch.
    const QByteArray listing = "  1     0\n 10     1\n 11    10\n 12    10\n 13    11\nbad line\n 14\n 20     1\n";
    EXPECT_EQ(pelto::descendantsIn(listing, 10), (std::vector<pid_t>{11, 12, 13}));
    EXPECT_TRUE(pelto::descendantsIn(listing, 13).empty());
}

// Running, not merely a zombie that nobody has reaped yet.
bool alive(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means the process is gone and already reaped.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself contain spaces or ')', so the last ')'
    // is the one to find. The state letter follows after one space: in "42 (sh) S" the parenthesis
    // is at index 6 and the state at 8.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

TEST(KillProcessTree, EndsATreeThatIgnoresTheTerminateSignal) {
    testing_support::TestEnvironment environment;
    const QString pidFile = environment.root() + "/grandchild.pid";
    pelto::ChildProcessRequest request;
    request.program = "/bin/sh";
    // The shell and its background child both ignore SIGTERM.
    request.arguments = {"-c", "trap '' TERM; sh -c 'trap \"\" TERM; echo $$ > " + pelto::fileNameBytes(pidFile) +
                                   "; while :; do sleep 1; done' & wait"};
    request.environment = pelto::processEnvironmentWith({});
    // Far longer than the test runs, so it is the kill that ends the process and not the timeout.
    request.timeout = std::chrono::hours(1);
    pelto::ChildProcess process(request);
    process.start();
    // The file exists before the pid is in it, hence the wait for a size above zero. The child
    // sets its trap before writing, so SIGTERM is already ignored once this passes.
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFileInfo(pidFile).size() > 0; }, 20000));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t grandchild = pid_t(file.readAll().trimmed().toInt());
    ASSERT_TRUE(alive(grandchild));

    // A shell without job control leaves background children in its own process group, so the
    // grandchild's group id is also that of the shell.
    testing_support::runTask(pelto::killProcessTree(::getpgid(grandchild), std::chrono::milliseconds(200)));
    EXPECT_TRUE(testing_support::waitUntil([&] { return process.isFinished(); }, 20000));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !alive(grandchild); }, 20000));
}

}  // namespace
