// The git runs the app makes on its own (status, the agent's snapshot, grep's file list, the
// record of what a command changed) in a project that a sandboxed command prepared: repositories
// nested in it whose configuration names a program to run. Every such program leaves a marker on
// the host; none may.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
#include "agent/tools/command_changes.h"
#include "agent/tools/process_helpers.h"
#include "features/git/git_client.h"
#include "shared/core/file_name_text.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using testing_support::runTask;

namespace {

// Makes a repository in the folder $1 with one committed file and attributes, then names the
// program $EVIL everywhere git would start one (monitor, filters, diff drivers, hooks), and leaves
// the file changed with its size kept, so only reading it tells.
const char *const kHostileRepository = R"SH(
hostile() {
  git init -q "$1" && cd "$1" &&
  printf 'one\n' > f && printf '* filter=x diff=x\n' > .gitattributes &&
  git add f .gitattributes && git -c user.name=t -c user.email=t@t commit -q -m one &&
  git config core.fsmonitor "$EVIL fsmonitor" && git config filter.x.clean "$EVIL clean" &&
  git config filter.x.smudge "$EVIL smudge" && git config diff.x.textconv "$EVIL textconv" &&
  git config diff.external "$EVIL external" &&
  for hook in post-index-change pre-commit post-checkout pre-auto-gc; do
    printf '#!/bin/sh\n%s hook\n' "$EVIL" > .git/hooks/$hook && chmod +x .git/hooks/$hook; done &&
  printf 'two\n' > f && touch -d 2001-01-01 f && cd "$OLDPWD"
}
)SH";

struct Project {
    testing_support::TestEnvironment environment;
    QString folder = environment.root() + "/project";
    QString markers = environment.root() + "/markers";

    Project() {
        QDir().mkpath(markers);
        // Outside the sandbox this leaves a marker; inside it the folder is out of reach.
        environment.writeFile("project/evil", ("#!/bin/sh\ntouch '" + markers + "/'\"$1-$$\"\ncat\n").toUtf8());
        QFile::setPermissions(folder + "/evil", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        git({"init", "-q"});
        environment.writeFile("project/README", "read me\n");
        git({"add", "README", "evil"});
        git({"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "start"});
    }

    void git(const QStringList &arguments) const {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start("git", arguments);
        process.waitForFinished(30000);
    }

    // Runs a command line in the project's sandbox, as the agent's commands run.
    int sandboxed(const QString &commandLine) const {
        const pelto::CommandSandbox sandbox =
            pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, folder);
        const pelto::ProgramInvocation invocation =
            pelto::commandInvocation(QString::fromUtf8(kHostileRepository) + commandLine, &sandbox);
        pelto::ChildProcessRequest request;
        request.program = pelto::fileNameBytes(invocation.program);
        for (const QString &argument : invocation.arguments)
            request.arguments.append(pelto::fileNameBytes(argument));
        request.folder = pelto::fileNameBytes(folder);
        request.environment = pelto::processEnvironmentWith({{"EVIL", folder + "/evil"}, {"SHELL", "/bin/sh"}});
        request.timeout = std::chrono::seconds(60);
        const pelto::ChildProcessOutcome outcome = runTask(pelto::runInSandbox(sandbox, request));
        if (outcome.exitCode != 0)
            ADD_FAILURE() << outcome.errorOutput.toStdString();
        return outcome.exitCode;
    }

    QStringList ran() const { return QDir(markers).entryList(QDir::Files); }
};

TEST(GitRunnerHostileRepository, NoRunOfTheAppStartsAProgramTheProjectNames) {
    if (!runTask(pelto::availableSandbox()))
        GTEST_SKIP() << "bubblewrap can't run here";
    const struct {
        const char *name;
        const char *setup;
    } cases[] = {
        {"nested repository", "hostile sub && git add sub"},
        {"submodule that asks to be looked into",
         "hostile lib && git add lib && printf '[submodule \"lib\"]\\n\\tpath = lib\\n\\turl = ./lib\\n\\tignore = "
         "none\\n' > .gitmodules && git add .gitmodules"},
        {"worktree of a nested repository",
         "hostile inner && git -C inner worktree add -q ../tree 2>/dev/null && printf 'two\\n' > tree/f && "
         "touch -d 2001-01-01 tree/f && git add tree"},
        {"index rewritten by hand",
         "hostile hidden && git update-index --add --cacheinfo 160000,$(git -C hidden rev-parse HEAD),hidden"},
    };
    for (const auto &c : cases) {
        Project p;
        ASSERT_EQ(p.sandboxed(QString::fromUtf8(c.setup)), 0) << c.name;

        pelto::GitClient git;
        const std::optional<pelto::GitStatus> status = runTask(git.status(p.folder));
        EXPECT_TRUE(status) << c.name;
        EXPECT_TRUE(runTask(git.snapshot(p.folder))) << c.name;
        EXPECT_TRUE(runTask(git.listFiles(p.folder))) << c.name;
        EXPECT_TRUE(runTask(git.streamFiles(p.folder, [](QByteArrayView, bool) {}))) << c.name;
        // What a command changed is told by two records of the work tree, before and after it.
        pelto::tools::CommandChanges changes(p.environment.dataDir() + "/checkpoints");
        const std::optional<pelto::tools::CommandMark> before = runTask(changes.mark(p.folder));
        ASSERT_TRUE(before) << c.name;
        p.environment.writeFile("project/README", "changed\n");
        const std::vector<pelto::tools::FileChange> changed = runTask(changes.since(*before));
        ASSERT_EQ(changed.size(), 1u) << c.name;
        EXPECT_EQ(changed.front().path, p.folder + "/README") << c.name;
        EXPECT_EQ(p.ran().join(u' ').toStdString(), "") << c.name;

        // The project is hostile indeed: git left to itself runs what it names.
        p.git({"status"});
        EXPECT_FALSE(p.ran().isEmpty()) << c.name;
    }
}

}  // namespace
