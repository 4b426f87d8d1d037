/*
 * Runs real shell commands through bubblewrap in a temporary project and checks what they leave
 * behind and what they can see. The tests that run commands go through runSandboxed, which builds
 * the sandbox, wraps the command line and waits for runInSandbox to finish. They need bwrap on the
 * machine, since nothing here stands in for it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
    // Must come before commandInvocation, which is handed the finished sandbox to build the
    // program and its arguments from.
    sandbox.hiddenPaths += hidden;
    const pelto::ProgramInvocation invocation = pelto::commandInvocation(commandLine, &sandbox);
    pelto::ChildProcessRequest request;
    request.program = pelto::fileNameBytes(invocation.program);
    for (const QString &argument : invocation.arguments)
        request.arguments.append(pelto::fileNameBytes(argument));
    request.folder = pelto::fileNameBytes(folder);
    request.environment = pelto::processEnvironmentWith({});
    request.timeout = timeout;
    // Kept short, as one test runs a command that ignores the terminate signal and so has to wait
    // this out.
    request.grace = std::chrono::milliseconds(500);
    return testing_support::runTask(pelto::runInSandbox(sandbox, request));
}

TEST(SandboxedRun, FindsBubblewrapOnceAndRunsInIt) {
    const std::optional<pelto::SandboxKind> kind = testing_support::runTask(pelto::availableSandbox());
    // An assertion that ends the test at once, since the checks below compare against this kind.
    ASSERT_EQ(kind, pelto::SandboxKind::bubblewrap) << "bwrap is installed by scripts/packages/sandbox.txt";
    EXPECT_EQ(testing_support::runTask(pelto::availableSandbox()), kind);
    EXPECT_EQ(pelto::sandboxSettingNote(true, kind), std::nullopt);
    EXPECT_EQ(pelto::sandboxSettingNote(false, std::nullopt), std::nullopt);
    // Of the three combinations tried, only a setting of true with no sandbox kind gives a note.
    EXPECT_TRUE(pelto::sandboxSettingNote(true, std::nullopt));
}

TEST(SandboxedRun, EndsWhatTheCommandLeftBehindAndWhatIgnoresTheTerminateSignal) {
    testing_support::TestEnvironment environment;
    QDir().mkpath(environment.root() + "/project");
    const QString project = environment.root() + "/project";

    // The shell exits right after echo while its background sleep would go on for over an hour, so
    // a count of zero below can't come from the sleep finishing by itself. The odd durations also
    // tell the two halves of the test apart when processes are counted.
    const pelto::ChildProcessOutcome leaving =
        runSandboxed(project, "sleep 4241.5 & echo started", std::chrono::seconds(30));
    EXPECT_EQ(leaving.ending, pelto::ChildProcessOutcome::Ending::exited);
    EXPECT_EQ(leaving.output, "started\n");
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("4241.5") == 0; }, 10000));

    // An ignored TERM is inherited by the sleep, and the loop never ends, so neither process goes
    // away by itself or on a polite request. The one-second timeout therefore has to be what ends
    // the run.
    const pelto::ChildProcessOutcome stubborn = runSandboxed(
        project, "trap '' TERM; sleep 4242.5 & echo started; while :; do sleep 0.1; done", std::chrono::seconds(1));
    EXPECT_EQ(stubborn.ending, pelto::ChildProcessOutcome::Ending::timedOut);
    // Output written before the timeout is still delivered.
    EXPECT_EQ(stubborn.output, "started\n");
    EXPECT_TRUE(testing_support::waitUntil([] { return testing_support::runningProcessesWith("4242.5") == 0; }, 10000));
    // No placeholder stays behind in the project.
    EXPECT_EQ(QDir(project).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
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
    // A relative link, so notes/db.txt reaches the same file as secrets/db.txt by a path that no
    // rule names.
    ASSERT_TRUE(QFile::link("secrets", project + "/notes"));
    using pelto::permissions::ClaudePathRule;
    using pelto::permissions::ClaudePathTool;
    // The edit rule must not hide plain.txt from reading. The last rule spells the project's
    // absolute path after two slashes, with mid(1) dropping its own leading slash, and so covers
    // the whole working folder.
    const std::vector<ClaudePathRule> rules = {{ClaudePathTool::read, "./secrets/**"},
                                               {ClaudePathTool::read, "keys.txt"},
                                               {ClaudePathTool::read, "**/*.sql"},
                                               {ClaudePathTool::edit, "plain.txt"},
                                               {ClaudePathTool::read, "//" + project.mid(1) + "/**"}};
    const QStringList hidden = pelto::permissions::deniedReadPaths(rules, environment.home(), project);
    // The folder rule gives one entry for secrets instead of one for each file, and the rule over
    // the whole project adds nothing.
    EXPECT_EQ(hidden, (QStringList{project + "/secrets", project + "/keys.txt", project + "/data/old/dump.sql"}));

    const pelto::ChildProcessOutcome read = runSandboxed(project,
                                                         "cat plain.txt secrets/db.txt notes/db.txt keys.txt "
                                                         "data/old/dump.sql 2>/dev/null; ls secrets; echo x > out.txt",
                                                         std::chrono::seconds(30), hidden);
    // cat's complaints go to /dev/null and ls finds nothing to print, so the one readable file is
    // all that is left.
    EXPECT_EQ(read.output, "plain\n");
    EXPECT_TRUE(QFileInfo::exists(project + "/out.txt"));
    // Read from outside the sandbox to show that hiding the file left its content on disk
    // untouched.
    QFile secret(project + "/secrets/db.txt");
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), "password\n");
}

}  // namespace
