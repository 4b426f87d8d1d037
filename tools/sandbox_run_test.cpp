/*
 * Runs pelto-tools sandbox-run as a child process and checks what a command inside the real
 * sandbox can write, read and connect to. peltoTools() runs the sandboxed side, while run()
 * executes a shell command outside it, as a control that the key, bus or file is really there.
 * Listings of the project before and after a run show whether the placeholders for protected paths
 * were cleaned up. The test of a killed run calls the cleanup function directly instead of
 * starting the program again.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "agent/runtime/sandbox_placeholder_records.h"
#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

struct Ran {
    // Stays -1 when the program times out or crashes, so such a run can't pass for a command that
    // failed with its own exit code.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs pelto-tools while this thread's event loop keeps serving (the loopback server lives here).
Ran peltoTools(const QStringList &arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/pelto-tools", arguments);
    // A plain waitForFinished() would block this thread, and the loopback server could then never
    // answer the command being waited for.
    if (!testing_support::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000) ||
        process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Returns only trimmed standard output, so callers that need the exit status or error text add `&&
// echo ...` or `2>&1` to the command.
QString run(const QString &command) {
    QProcess process;
    process.start("/bin/sh", {"-c", command});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A git project with a key in the home folder beside it.
struct Project {
    // Has to be declared before folder, whose initializer uses it.
    testing_support::TestEnvironment environment;
    QString folder = environment.root() + "/project";

    Project() {
        // Exit codes of failed redirections differ between shells; this one is the same everywhere.
        environment.setVariable("SHELL", "/bin/sh");
        environment.writeFile("home/.ssh/id_x", "PRIVATE KEY\n");
        environment.writeFile("project/README", "read me\n");
        // Creates the `.git/hooks` folder and `.git/config` that the write cases aim at.
        run("git init -q " + folder);
    }

    QStringList entries() const {
        // Hidden and System bring in dot names and device files, so a placeholder left behind
        // would show up in the comparison.
        QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        // Gives the same order as the sort() of the expected list, where `README` comes before
        // `made.txt`.
        names.sort();
        return names;
    }
};

TEST(PeltoToolsSandboxRun, WritesOnlyWhereTheProjectMayAndReadsNoKeys) {
    Project p;
    const QStringList before = p.entries();
    const QString sshKey = p.environment.home() + "/.ssh/id_x";
    // The test folders all lie in the temporary folder, which commands may write; this one does not.
    const QString escaped = "/var/tmp/pelto-sandbox-escape-" + QString::number(QCoreApplication::applicationPid());
    // The cases share one project and run in order. A refused redirection ends with the shell's 2,
    // while a refused mv, mkdir or touch ends with its own 1. In "no key", cat has to fail first;
    // then `ls -A` must succeed and print nothing, so the .ssh folder exists in the sandbox but
    // looks empty. A readable key would put `PRIVATE KEY` into the output.
    const struct {
        const char *name;
        QString command;
        int exitCode;
        QString out;
    } cases[] = {
        {"writes in the project", "echo made > made.txt && cat made.txt", 0, "made\n"},
        {"writes in the temporary folder", "echo t > /tmp/pelto-sandbox-test && rm /tmp/pelto-sandbox-test", 0, ""},
        {"no hooks", "echo 'exit 0' > .git/hooks/pre-commit", 2, ""},
        {"no git config", "echo '[core]' >> .git/config", 2, ""},
        {"no moving .git away", "mv .git moved 2>/dev/null", 1, ""},
        {"no agent settings", "mkdir .claude/x 2>/dev/null", 1, ""},
        {"not outside the temporary folders", "touch " + escaped + " 2>/dev/null", 1, ""},
        {"no key", "cat " + sshKey + " 2>/dev/null || ls -A " + p.environment.home() + "/.ssh", 0, ""},
        {"the exit code passes through", "exit 7", 7, ""},
    };
    for (const auto &c : cases) {
        const Ran ran = peltoTools({"sandbox-run", p.folder, "--", c.command});
        EXPECT_EQ(ran.exitCode, c.exitCode) << c.name << ": " << ran.err.toStdString();
        EXPECT_EQ(ran.out, c.out) << c.name;
    }
    // Read from outside, which shows that the write reached the real folder and not just a view
    // inside the sandbox.
    EXPECT_EQ(run("cat " + p.folder + "/made.txt"), "made");
    EXPECT_FALSE(QFileInfo::exists(p.folder + "/.git/hooks/pre-commit"));
    EXPECT_FALSE(QFileInfo::exists(escaped));
    // Cleans up if the expectation above failed, since EXPECT lets the test go on and the file
    // lies outside the test's own folders.
    QFile::remove(escaped);
    // Outside the sandbox, root reads the key: only the sandbox keeps it away.
    EXPECT_EQ(run("cat " + sshKey), "PRIVATE KEY");
    // The placeholders that stood in for missing protected paths are gone.
    QStringList expected = before + QStringList{"made.txt"};
    expected.sort();
    EXPECT_EQ(p.entries(), expected);
}

TEST(PeltoToolsSandboxRun, ShowsPlaceholdersOnlyWhileTheCommandRuns) {
    Project p;
    const QStringList before = p.entries();
    // The words arrive as separate arguments and become one shell line again, so `&&` chains the
    // commands. `mounted` is printed only if .claude is a character device in the sandbox.
    const Ran ran =
        peltoTools({"sandbox-run", p.folder, "--", "ls", "-A", "&&", "test", "-c", ".claude", "&&", "echo", "mounted"});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.contains(".claude\n")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains(".vscode\n")) << ran.out.toStdString();  // a missing parent
    EXPECT_TRUE(ran.out.endsWith("mounted\n")) << ran.out.toStdString();  // /dev/null stands there
    EXPECT_EQ(p.entries(), before);
}

TEST(PeltoToolsSandboxRun, ReachesTheHostsLoopbackOnlyWithTheNetwork) {
    Project p;
    testing_support::LoopbackHttpServer server;
    server.setHandler(
        [](const testing_support::RecordedRequest &) { return testing_support::ScriptedResponse::text("pong"); });
    // Passed as a single argument; its inner double quotes are left for the shell that runs the
    // command. print() adds the newline that makes the reply "pong\n".
    const QString fetch = "python3 -c \"import urllib.request as u; print(u.urlopen('" + server.baseUrl() +
                          "/ping', timeout=10).read().decode())\"";
    const Ran offline = peltoTools({"sandbox-run", p.folder, "--", fetch});
    EXPECT_NE(offline.exitCode, 0);
    EXPECT_TRUE(offline.out.isEmpty());
    // A failed exit alone could have other causes; an empty request list shows that nothing
    // reached the server.
    EXPECT_TRUE(server.requests().isEmpty());

    const Ran online = peltoTools({"sandbox-run", p.folder, "--network", "--", fetch});
    EXPECT_EQ(online.exitCode, 0) << online.err.toStdString();
    EXPECT_EQ(online.out, "pong\n");
    // The count covers both runs, so the single request is the one made with the network on.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(PeltoToolsSandboxRun, CannotReachTheSessionBus) {
    Project p;
    const QString runtime = p.environment.root() + "/runtime";
    QDir().mkpath(runtime);
    p.environment.setVariable("XDG_RUNTIME_DIR", runtime.toUtf8());
    QProcess daemon;
    // With --fork the started process exits once the bus is up, so waitForFinished() returns while
    // the daemon lives on. QProcess no longer tracks that daemon, which is why its process id is
    // printed after the address and used to stop it at the end.
    daemon.start("dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1",
                                 "--address=unix:path=" + runtime + "/bus"});
    ASSERT_TRUE(daemon.waitForFinished(30000));
    const QStringList printed = QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), 2) << daemon.readAllStandardError().toStdString();
    const pid_t daemonPid = printed[1].toInt();
    // Tells dbus-send where the bus is in both runs, so the failure inside isn't for want of an
    // address.
    p.environment.setVariable("DBUS_SESSION_BUS_ADDRESS", printed[0].toUtf8());

    const QString ping =
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping";
    EXPECT_TRUE(run(ping + " && echo reached").endsWith("reached"));  // the bus is there outside
    const Ran inside = peltoTools({"sandbox-run", p.folder, "--", ping});
    EXPECT_NE(inside.exitCode, 0);
    EXPECT_FALSE(inside.err.isEmpty());
    ::kill(daemonPid, SIGTERM);
}

TEST(PeltoToolsSandboxRun, PlaceholdersOfAKilledRunGoAtTheNextStart) {
    // Project isn't used here because it would create a .git of its own, and the placeholder
    // appears only where that is missing.
    testing_support::TestEnvironment environment;
    // A project in a folder of a repository: while a command runs, an empty .git stands in it.
    const QString repository = environment.root() + "/repo";
    const QString project = repository + "/app";
    QDir().mkpath(project);
    run("git init -q " + repository);
    QProcess tools;
    tools.start(QCoreApplication::applicationDirPath() + "/pelto-tools", {"sandbox-run", project, "--", "sleep 60"});
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFileInfo::exists(project + "/.git"); }, 30000));
    // Both placeholders must exist before the kill, as the rest of the test depends on each of
    // them.
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFileInfo::exists(project + "/.mcp.json"); }, 30000));
    // kill() sends SIGKILL, which gives the program no chance to remove its placeholders.
    tools.kill();
    ASSERT_TRUE(tools.waitForFinished(10000));
    // Git takes the empty .git for a link file and fails, which shows both that the placeholder is
    // still there and that it hides the repository above.
    EXPECT_TRUE(run("cd " + project + " && git status 2>&1").contains("invalid gitfile format"));
    // Written to since: not the app's to remove.
    QFile::remove(project + "/.mcp.json");
    environment.writeFile("repo/app/.mcp.json", "{}");

    // Works from the records the killed process left, so this process and that one must resolve
    // the same records folder.
    pelto::removeLeftoverPlaceholdersIn(pelto::placeholderRecordsFolder());
    EXPECT_EQ(QDir(project).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString(),
              ".mcp.json");
    // With the empty .git gone, git finds the parent repository again and reports untracked
    // content.
    EXPECT_TRUE(run("cd " + project + " && git status --short 2>&1").startsWith("?? "));
    // The record has to go as well, even though one of its placeholders was kept as a user's file.
    EXPECT_EQ(QDir(pelto::placeholderRecordsFolder()).entryList(QDir::Files), QStringList{});
}

TEST(PeltoToolsSandboxRun, SaysHowItIsUsed) {
    testing_support::TestEnvironment environment;
    // The cases walk the bounds of the separator check: no `--`, `--` in first place, nothing
    // after it, and an unknown word where `--network` may stand. These exit with 2, a missing
    // folder with 1.
    const struct {
        QStringList arguments;
        int exitCode;
        const char *err;
    } cases[] = {
        {{"sandbox-run", environment.root()}, 2, "sandbox-run needs a folder, then -- and the command."},
        {{"sandbox-run", "--", "true"}, 2, "sandbox-run needs a folder, then -- and the command."},
        {{"sandbox-run", environment.root(), "--"}, 2, "sandbox-run needs a folder, then -- and the command."},
        {{"sandbox-run", environment.root(), "--net", "--", "true"}, 2, "--net isn't an option of sandbox-run."},
        {{"sandbox-run", environment.root() + "/gone", "--", "true"}, 1, "/gone isn't a folder."},
    };
    for (const auto &c : cases) {
        const Ran ran = peltoTools(c.arguments);
        EXPECT_EQ(ran.exitCode, c.exitCode) << c.err;
        EXPECT_TRUE(ran.err.contains(c.err)) << ran.err.toStdString();
    }
}

}  // namespace
