#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "agent/permissions/denied_read_paths.h"
#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/file_name_text.h"
#include "testing/running_processes.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

pelto::ChildProcessOutcome runSandboxed(const QString &folder, const QString &commandLine,
                                        std::chrono::milliseconds timeout, const QStringList &hidden = {}) {
    pelto::CommandSandbox sandbox = pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, folder);
    sandbox.hiddenPaths += hidden;
    const pelto::ProgramInvocation invocation = pelto::commandInvocation(commandLine, &sandbox);
    pelto::ChildProcessRequest request;
    request.program = pelto::fileNameBytes(invocation.program);
    for (const QString &argument : invocation.arguments)
        request.arguments.append(pelto::fileNameBytes(argument));
    request.folder = pelto::fileNameBytes(folder);
    request.environment = pelto::processEnvironmentWith({});
    request.timeout = timeout;
    request.grace = std::chrono::milliseconds(500);
    return testing_support::runTask(pelto::runInSandbox(sandbox, request));
}

TEST(SandboxedRun, FindsBubblewrapOnceAndRunsInIt) {
    const std::optional<pelto::SandboxKind> kind = testing_support::runTask(pelto::availableSandbox());
    ASSERT_EQ(kind, pelto::SandboxKind::bubblewrap) << "bwrap is installed by scripts/packages/sandbox.txt";
    EXPECT_EQ(testing_support::runTask(pelto::availableSandbox()), kind);
    EXPECT_EQ(pelto::sandboxSettingNote(true, kind), std::nullopt);
    EXPECT_EQ(pelto::sandboxSettingNote(false, std::nullopt), std::nullopt);
    EXPECT_TRUE(pelto::sandboxSettingNote(true, std::nullopt));
}

TEST(SandboxedRun, EndsWhatTheCommandLeftBehindAndWhatIgnoresTheTerminateSignal) {
    testing_support::TestEnvironment environment;
    QDir().mkpath(environment.root() + "/project");
    const QString project = environment.root() + "/project";

    const pelto::ChildProcessOutcome leaving =
        runSandboxed(project, "sleep 4241.5 & echo started", std::chrono::seconds(30));
    EXPECT_EQ(leaving.ending, pelto::ChildProcessOutcome::Ending::exited);
    EXPECT_EQ(leaving.output, "started\n");
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("4241.5") == 0; }, 10000));

    const pelto::ChildProcessOutcome stubborn = runSandboxed(
        project, "trap '' TERM; sleep 4242.5 & echo started; while :; do sleep 0.1; done", std::chrono::seconds(1));
    EXPECT_EQ(stubborn.ending, pelto::ChildProcessOutcome::Ending::timedOut);
    EXPECT_EQ(stubborn.output, "started\n");
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("4242.5") == 0; }, 10000));
    // No placeholder stays behind in the project.
    EXPECT_EQ(QDir(project).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

// A process of the test's own that serves a Unix socket until the test ends.
struct SocketServer {
    QProcess process;
    QString socket;

    SocketServer(const QString &program, const QStringList &arguments, const QString &socketPath) : socket(socketPath) {
        QDir().mkpath(QFileInfo(socketPath).path());
        process.start(program, arguments);
        testing_support::waitUntil([&] { return QFileInfo(socketPath).exists(); }, 10000);
    }
    ~SocketServer() {
        process.kill();
        process.waitForFinished(5000);
        QFile::remove(socket);
    }
    bool started() const { return QFileInfo(socket).exists(); }
};

QString listener(const QString &path) {
    return "import socket\ns = socket.socket(socket.AF_UNIX)\ns.bind('" + path +
           "')\ns.listen(8)\nwhile True:\n    c, _ = s.accept()\n    c.sendall(b'hi')\n    c.close()\n";
}

QString connecting(const QString &path) {
    return "/usr/bin/python3 -c \"import socket; s = socket.socket(socket.AF_UNIX); s.settimeout(5); s.connect('" +
           path + "'); print('reached')\"";
}

QString onHost(const QString &command) {
    QProcess process;
    process.start("/bin/sh", {"-c", command});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(SandboxedRun, ReachesNoSocketOfTheSessionAndReadsNoDataOfTheApp) {
    if (!testing_support::runTask(pelto::availableSandbox()))
        GTEST_SKIP() << "bubblewrap can't run here";
    testing_support::TestEnvironment environment;
    const QString project = environment.root() + "/project";
    QDir().mkpath(project);
    onHost("git init -q " + project);
    const QString tag = QString::number(QCoreApplication::applicationPid());
    // The app's data in its usual place in the home folder, which commands may read otherwise.
    environment.setVariable("PELTO_DATA_DIR", "");
    const QString share = environment.home() + "/.local/share";
    environment.writeFile("home/.local/share/com.velmarka.pelto/chats/c.json", "{\"chat\": 1}");
    environment.writeFile("home/.local/share/keyrings/login.keyring", "keys");
    environment.writeFile("home/.config/pelto/settings.json", "{}");
    environment.setVariable("DISPLAY", ":99");
    environment.setVariable("WAYLAND_DISPLAY", "wayland-99");

    const QString runtime = "/run/user/" + QString::number(::getuid());
    const bool madeRuntime = !QFileInfo::exists(runtime) && QDir().mkpath(runtime);
    const QStringList places = {"/tmp/pelto-sockets-" + tag, runtime + "/pelto-sockets-" + tag,
                                "/var/tmp/pelto-sockets-" + tag};
    std::vector<std::unique_ptr<SocketServer>> servers;
    for (const QString &place : places)
        servers.push_back(std::make_unique<SocketServer>(
            "/usr/bin/python3", QStringList{"-c", listener(place + "/plain")}, place + "/plain"));
    const QString bus = runtime + "/pelto-sockets-" + tag + "/bus";
    servers.push_back(std::make_unique<SocketServer>(
        "dbus-daemon", QStringList{"--session", "--nofork", "--address=unix:path=" + bus}, bus));
    environment.setVariable("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).toUtf8());
    // An agent whose socket lies in the home folder, which stays readable: the variable names it.
    const QString agent = environment.home() + "/.agent/agent.sock";
    servers.push_back(std::make_unique<SocketServer>("ssh-agent", QStringList{"-D", "-a", agent}, agent));
    environment.setVariable("SSH_AUTH_SOCK", agent.toUtf8());
    for (const auto &server : servers) {
        ASSERT_TRUE(server->started()) << server->socket.toStdString();
        ASSERT_EQ(onHost(connecting(server->socket)), "reached") << server->socket.toStdString();
    }
    ASSERT_EQ(onHost("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                     "org.freedesktop.DBus.Peer.Ping >/dev/null && ssh-add -l >/dev/null; echo $?"),
              "1");  // the bus answers; the agent answers that it holds no key

    const struct {
        const char *name;
        QString command;
        int exitCode;
        QString out;
    } cases[] = {
        {"no socket-naming variable",
         "env | grep -E '^(SSH_AUTH_SOCK|DBUS_SESSION_BUS_ADDRESS|DISPLAY|WAYLAND_DISPLAY)='", 1, ""},
        {"no session bus",
         "dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping 2>/dev/null", 1, ""},
        {"no ssh agent", "ssh-add -l 2>/dev/null", 2, ""},
        {"no app data", "cat " + share + "/com.velmarka.pelto/chats/c.json 2>/dev/null", 1, ""},
        {"no keyring", "cat " + share + "/keyrings/login.keyring 2>/dev/null", 1, ""},
        {"no app settings", "cat " + environment.home() + "/.config/pelto/settings.json 2>/dev/null", 1, ""},
        {"its own sockets",
         "/usr/bin/python3 -c \"import socket\nfor p in ['/tmp/own', 'own']:\n"
         "    s = socket.socket(socket.AF_UNIX); s.bind(p); s.listen(1)\n"
         "    c = socket.socket(socket.AF_UNIX); c.connect(p)\n"
         "a, b = socket.socketpair(); a.sendall(b'ok'); print(b.recv(2).decode())\" && rm own",
         0, "ok\n"},
        {"git in the project", "git status --short >/dev/null && echo fine", 0, "fine\n"},
        {"npm", "npm --version >/dev/null && echo fine", 0, "fine\n"},
        {"python", "python3 -c 'print(6 * 7)'", 0, "42\n"},
    };
    for (const auto &c : cases) {
        const pelto::ChildProcessOutcome ran = runSandboxed(project, c.command, std::chrono::seconds(60));
        EXPECT_EQ(ran.exitCode, c.exitCode) << c.name << ": " << ran.errorOutput.toStdString();
        EXPECT_EQ(QString::fromUtf8(ran.output), c.out) << c.name;
    }
    for (const auto &server : servers) {
        const pelto::ChildProcessOutcome ran =
            runSandboxed(project, connecting(server->socket) + " 2>/dev/null", std::chrono::seconds(60));
        EXPECT_NE(ran.exitCode, 0) << server->socket.toStdString();
        EXPECT_EQ(ran.output, "") << server->socket.toStdString();
    }
    servers.clear();
    for (const QString &place : places)
        QDir(place).removeRecursively();
    if (madeRuntime)
        QDir().rmdir(runtime);
}

// What the user's read rules deny is as hidden from a sandboxed command as from readFile: named
// outright, as a folder with all in it, through a link, or found by a pattern at any depth.
TEST(SandboxedRun, HidesWhatTheReadDenyRulesName) {
    testing_support::TestEnvironment environment;
    const QString project = environment.root() + "/project";
    environment.writeFile("project/plain.txt", "plain\n");
    environment.writeFile("project/secrets/db.txt", "password\n");
    environment.writeFile("project/keys.txt", "key\n");
    environment.writeFile("project/data/old/dump.sql", "rows\n");
    ASSERT_TRUE(QFile::link("secrets", project + "/notes"));
    using pelto::permissions::ClaudePathRule;
    using pelto::permissions::ClaudePathTool;
    const std::vector<ClaudePathRule> rules = {{ClaudePathTool::read, "./secrets/**"},
                                               {ClaudePathTool::read, "keys.txt"},
                                               {ClaudePathTool::read, "**/*.sql"},
                                               {ClaudePathTool::edit, "plain.txt"},
                                               {ClaudePathTool::read, "//" + project.mid(1) + "/**"}};
    const QStringList hidden = pelto::permissions::deniedReadPaths(rules, environment.home(), project);
    EXPECT_EQ(hidden, (QStringList{project + "/secrets", project + "/keys.txt", project + "/data/old/dump.sql"}));

    const pelto::ChildProcessOutcome read = runSandboxed(project,
                                                         "cat plain.txt secrets/db.txt notes/db.txt keys.txt "
                                                         "data/old/dump.sql 2>/dev/null; ls secrets; echo x > out.txt",
                                                         std::chrono::seconds(30), hidden);
    EXPECT_EQ(read.output, "plain\n");
    EXPECT_TRUE(QFileInfo::exists(project + "/out.txt"));
    QFile secret(project + "/secrets/db.txt");
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), "password\n");
}

}  // namespace
