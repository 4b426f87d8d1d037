#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
                                        std::chrono::milliseconds timeout) {
    const pelto::CommandSandbox sandbox = pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, folder);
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

}  // namespace
