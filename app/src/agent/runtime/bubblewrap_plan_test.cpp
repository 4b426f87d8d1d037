/*
 * Checks the bwrap argument list, the folder lists a CommandSandbox gathers, the lease that cleans
 * up placeholders and the reading of socket addresses. No sandbox is started: the tests build real
 * files in a temporary tree and look at the resulting lists and at what is left on disk. A later
 * mount covers an earlier one at the same place, so many checks compare the positions of arguments
 * and not just their presence. Expected paths start from a canonical root, because the sandbox
 * works with real paths and a root reached through a link would not compare equal.
 */
#include "agent/runtime/bubblewrap_plan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
#include "agent/runtime/session_sockets.h"
#include "testing/test_environment.h"

namespace {

using pelto::CommandSandbox;
using pelto::SandboxKind;

// The sandbox of a project whose protected paths are only the git ones, so each case shows one
// shape of the .git entry.
CommandSandbox gitOnlySandbox(const QString &project) {
    // Filled by hand instead of through forDirectory, so the home folder, temporary folders and
    // hidden paths of the environment add nothing to the lists under test. The project path should
    // already be canonical, since it is used as given.
    CommandSandbox sandbox;
    sandbox.writableRoots = {project};
    for (const char *path : {".git/hooks", ".git/config", ".git/commondir"})
        sandbox.protectedPaths.append(project + "/" + path);
    sandbox.executable = "bwrap";
    return sandbox;
}

// Index of the argument triple (option, a, b), or -1.
qsizetype triple(const QStringList &arguments, const QString &option, const QString &a, const QString &b) {
    // The bound leaves room for i + 2, so a list of fewer than three arguments gives -1. Matching
    // starts at any position and not only at an option, which lets a caller pass the option
    // expected next as b to check an option that takes a single value.
    for (qsizetype i = 0; i + 2 < arguments.size(); ++i) {
        if (arguments[i] == option && arguments[i + 1] == a && arguments[i + 2] == b)
            return i;
    }
    return -1;
}

TEST(BubblewrapPlan, GuardsEachShapeOfTheGitEntry) {
    testing_support::TestEnvironment environment;
    const QString root = QFileInfo(environment.root()).canonicalFilePath();

    // No .git at all: .git is a missing parent, mounted over for the run; the entries are cut off.
    const QString bare = root + "/bare";
    QDir().mkpath(bare);
    pelto::AncestorGuards guards = pelto::ancestorGuards(gitOnlySandbox(bare));
    EXPECT_EQ(guards.missingParents, QStringList{bare + "/.git"});
    // The three protected paths share one absent parent: each of them is cut off, while .git
    // itself is listed once and needs a single placeholder.
    EXPECT_EQ(guards.cutOff.size(), 3);
    EXPECT_EQ(pelto::bubblewrapPlan(gitOnlySandbox(bare)).placeholders, QStringList{bare + "/.git"});

    // A worktree's .git file: bound read-only as it is.
    const QString linked = root + "/linked";
    environment.writeFile("linked/.git", "gitdir: /elsewhere\n");
    guards = pelto::ancestorGuards(gitOnlySandbox(linked));
    EXPECT_EQ(guards.fixedFiles, QStringList{linked + "/.git"});
    EXPECT_TRUE(guards.missingParents.isEmpty());
    // Nothing can lie beneath a file, so there are no hooks or config to bind here. Binding the
    // file over itself is what keeps a command from pointing the worktree at another repository.
    EXPECT_GE(triple(pelto::bubblewrapPlan(gitOnlySandbox(linked)).arguments, "--ro-bind", linked + "/.git",
                     linked + "/.git"),
              0);

    // .git without hooks: .git may not be moved; hooks gets a placeholder; the config that exists
    // is bound read-only; a missing commondir is left to the clean-up.
    const QString repo = root + "/repo";
    environment.writeFile("repo/.git/config", "[core]\n");
    const pelto::BubblewrapPlan plan = pelto::bubblewrapPlan(gitOnlySandbox(repo));
    guards = pelto::ancestorGuards(gitOnlySandbox(repo));
    EXPECT_EQ(guards.unmovableFolders, QStringList{repo + "/.git"});
    EXPECT_TRUE(guards.cutOff.isEmpty());
    EXPECT_EQ(plan.placeholders, QStringList{repo + "/.git/hooks"});
    // Binding a folder onto itself makes it a mount point, which cannot be renamed or removed from
    // inside the sandbox, while files in it can still be written. Without this, a command could
    // move .git aside and create a new one with its own hooks.
    EXPECT_GE(triple(plan.arguments, "--bind", repo + "/.git", repo + "/.git"), 0);
    EXPECT_GE(triple(plan.arguments, "--ro-bind", repo + "/.git/config", repo + "/.git/config"), 0);
    // There is no hooks folder to bind from, so /dev/null is the source and bwrap creates an empty
    // file as the target. That file outlives the command, which is why the path must also appear
    // in the placeholders.
    EXPECT_GE(triple(plan.arguments, "--ro-bind", "/dev/null", repo + "/.git/hooks"), 0);
    EXPECT_FALSE(plan.arguments.contains(repo + "/.git/commondir"));
}

TEST(BubblewrapPlan, IsolatesEverythingButTheNetworkWhenAllowed) {
    testing_support::TestEnvironment environment;
    // Credentials that do not exist are left out of the hidden paths, so both entries have to be
    // on disk before forDirectory runs. One is a folder and the other a file, because the two are
    // covered differently.
    environment.writeFile("home/.ssh/id_x", "key");
    environment.writeFile("home/.netrc", "machine x");
    environment.writeFile("run/bus", "");
    // Has to be set before forDirectory, which collects the runtime socket folders as it builds
    // the sandbox. The check for the run folder further down depends on it.
    environment.setVariable("XDG_RUNTIME_DIR", (environment.root() + "/run").toUtf8());
    QDir().mkpath(environment.root() + "/project");
    const QString home = QFileInfo(environment.home()).canonicalFilePath();
    const QString project = QFileInfo(environment.root() + "/project").canonicalFilePath();

    const CommandSandbox offline =
        CommandSandbox::forDirectory(SandboxKind::bubblewrap, environment.root() + "/project", {}, false);
    const QStringList arguments = pelto::bubblewrapPlan(offline).arguments;
    for (const char *flag : {"--die-with-parent", "--new-session", "--unshare-all"})
        EXPECT_TRUE(arguments.contains(flag)) << flag;
    EXPECT_FALSE(arguments.contains("--share-net"));
    // This fixes the position as well as the content: an argument added ahead of the capability
    // drop shifts it away from indexes 3 and 4 and fails here.
    EXPECT_EQ(arguments.mid(3, 2), (QStringList{"--cap-drop", "ALL"}));
    // Not the host's root: only its system folders, read-only, and a /tmp of the command's own.
    EXPECT_EQ(triple(arguments, "--ro-bind", "/", "/"), -1);
    EXPECT_GE(triple(arguments, "--ro-bind", "/usr", "/usr"), 0);
    EXPECT_TRUE(arguments.join(u' ').contains("--dev /dev --proc /proc"));
    // The third value is the option of the following variable, so this shows that SSH_AUTH_SOCK is
    // dropped and that at least one more variable is dropped right after it.
    EXPECT_GE(triple(arguments, "--unsetenv", "SSH_AUTH_SOCK", "--unsetenv"), 0);
    // The assertion keeps the lookup of the preceding argument in range; with /tmp absent the
    // index would be -1 and the next line would read before the list.
    const qsizetype temporary = arguments.indexOf("/tmp");
    ASSERT_GT(temporary, 0);
    EXPECT_EQ(arguments[temporary - 1], "--tmpfs");
    // The home is read, the project written; the credentials stay hidden inside both.
    const qsizetype readHome = triple(arguments, "--ro-bind", home, home);
    const qsizetype writeProject = triple(arguments, "--bind", project, project);
    const qsizetype hideKeys = arguments.indexOf(home + "/.ssh");
    // These comparisons form a chain from a position above 0, so they also prove that each entry
    // was found: a missing one would be -1 and break its link. The order itself matters because
    // the project has to be mounted over the read-only home, and the covers over both.
    EXPECT_LT(temporary, readHome);
    EXPECT_LT(readHome, writeProject);
    EXPECT_LT(writeProject, hideKeys);
    EXPECT_EQ(arguments[hideKeys - 1], "--tmpfs");
    EXPECT_GE(triple(arguments, "--ro-bind", "/dev/null", home + "/.netrc"), 0);
    EXPECT_TRUE(arguments.contains(QFileInfo(environment.root() + "/run").canonicalFilePath()));

    const CommandSandbox online =
        CommandSandbox::forDirectory(SandboxKind::bubblewrap, environment.root() + "/project", {}, true);
    EXPECT_TRUE(pelto::bubblewrapPlan(online).arguments.contains("--share-net"));
    // The two sandboxes differ only in the network flag, so the defaulted comparison has to
    // include it. The next line shows that leaving the argument out means no network.
    EXPECT_NE(online, offline);
    EXPECT_EQ(offline, CommandSandbox::forDirectory(SandboxKind::bubblewrap, environment.root() + "/project"));
}

TEST(CommandSandbox, WritesOnlyWhereItShouldAndLeavesOutWhatDoesNotExist) {
    testing_support::TestEnvironment environment;
    QDir().mkpath(environment.root() + "/project");
    QDir().mkpath(environment.root() + "/extra");
    QFile::link(environment.root() + "/project", environment.root() + "/via-link");
    // With TMPDIR set to /tmp, the sources of temporary folders name the same place, so the
    // expected list below has one entry unless /tmp is itself a link.
    environment.setVariable("TMPDIR", "/tmp");
    const QString root = QFileInfo(environment.root()).canonicalFilePath();
    const CommandSandbox sandbox =
        CommandSandbox::forDirectory(SandboxKind::bubblewrap, environment.root() + "/via-link",
                                     {environment.root() + "/extra", environment.root() + "/missing", ""});
    const QString temp = QFileInfo(QDir::tempPath()).canonicalFilePath();
    QStringList temporary = {temp};
    if (!temporary.contains("/tmp"))
        temporary.append("/tmp");
    // The project was given through a link and appears by its real path. The missing folder and
    // the empty string are dropped without an error, and the project stays ahead of the extra
    // root.
    EXPECT_EQ(sandbox.writableRoots, (QStringList{root + "/project", root + "/extra"}));
    EXPECT_EQ(sandbox.temporaryFolders, temporary);
    // A change to the list of protected paths changes this count, so it has to be updated together
    // with that list.
    EXPECT_EQ(sandbox.protectedPaths.size(), 12);
    EXPECT_EQ(sandbox.protectedPaths.first(), root + "/project/.git/hooks");
    // No credentials in this home; the app's data folder is hidden all the same.
    EXPECT_EQ(sandbox.hiddenPaths, QStringList{root + "/data"});
    const pelto::ProgramInvocation wrapped = sandbox.wrap("/bin/zsh", {"-c"}, "npm test");
    EXPECT_EQ(wrapped.program, sandbox.executable);
    // Everything after the double dash belongs to the command. The line "npm test" stays one
    // argument, space included, because the shell is what splits it.
    EXPECT_EQ(wrapped.arguments.mid(wrapped.arguments.size() - 4), (QStringList{"--", "/bin/zsh", "-c", "npm test"}));
}

TEST(SandboxLease, RemovesPlaceholdersOnlyWhenTheLastUserEnds) {
    testing_support::TestEnvironment environment;
    const QString repo = QFileInfo(environment.root()).canonicalFilePath() + "/repo";
    QDir().mkpath(repo + "/.git");
    CommandSandbox sandbox = gitOnlySandbox(repo);
    const QString hooks = repo + "/.git/hooks";
    const QString commondir = repo + "/.git/commondir";
    // Imitates the mount point bwrap leaves behind: an empty file nobody may write. The assertion
    // inside leaves only the lambda, which is allowed because it returns void.
    auto makePlaceholder = [&] {
        QFile file(hooks);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    {
        // Two leases on equal sandboxes stand for two commands running at once in one project. The
        // clean-up has to count users, since removing the hooks file after the first would take
        // away a mount point the second still relies on.
        pelto::SandboxLease first(sandbox);
        pelto::SandboxLease second(sandbox);
        makePlaceholder();  // what bwrap does as the first command starts
        EXPECT_TRUE(pelto::isSandboxPlaceholder(hooks));
        environment.writeFile("repo/.git/commondir", "../other\n");  // what a command might do
        first.release();
        EXPECT_TRUE(QFileInfo::exists(hooks));
        // Unlike hooks, commondir was never mounted over, so no running command depends on it and
        // it goes with the first release already.
        EXPECT_FALSE(QFileInfo::exists(commondir));
    }
    // The second lease was never released by hand; leaving the block destroyed it, and that ran
    // the last clean-up.
    EXPECT_FALSE(QFileInfo::exists(hooks));
    EXPECT_FALSE(pelto::isSandboxPlaceholder(hooks));
    // A real, non-empty file in the placeholder's place is never removed.
    {
        pelto::SandboxLease lease(sandbox);
        environment.writeFile("repo/.git/hooks", "#!/bin/sh\n");
    }
    EXPECT_TRUE(QFileInfo::exists(hooks));
}

TEST(CommandSandbox, ReadsTheRepositoryTheProjectLiesIn) {
    testing_support::TestEnvironment environment;
    const QString root = QFileInfo(environment.root()).canonicalFilePath();
    environment.writeFile("repo/.git/HEAD", "ref: refs/heads/main\n");
    environment.writeFile("repo/app/README", "");
    environment.writeFile("main/.git/worktrees/wt/commondir", "../..\n");
    environment.writeFile("wt/.git", ("gitdir: " + root + "/main/.git/worktrees/wt\n").toUtf8());
    environment.writeFile("wt/app/README", "");
    // For "wt/app" the walk up finds the file wt/.git, which adds wt. Its gitdir line leads to
    // main/.git/worktrees/wt, whose commondir "../.." resolves to main/.git. The worktree's own
    // folder lies inside that one, so it is not listed separately.
    const struct {
        const char *project;
        QStringList outside;
    } cases[] = {
        {"repo", {}},
        {"repo/app", {root + "/repo"}},
        {"wt", {root + "/main/.git"}},
        {"wt/app", {root + "/wt", root + "/main/.git"}},
    };
    for (const auto &c : cases) {
        const CommandSandbox sandbox =
            CommandSandbox::forDirectory(SandboxKind::bubblewrap, root + "/" + QString::fromLatin1(c.project));
        // The home folder comes first in every case, ahead of the repository folders, because the
        // lists are compared in order.
        EXPECT_EQ(sandbox.readableRoots, QStringList{QFileInfo(environment.home()).canonicalFilePath()} + c.outside)
            << c.project;
    }
}

TEST(CommandSandbox, ShowsTheProgramsOnTheSearchPath) {
    testing_support::TestEnvironment environment;
    const QString root = QFileInfo(environment.root()).canonicalFilePath();
    for (const char *folder : {"tools/bin", "plain", "tmp/x/bin", "tmp/bin", "bin"})
        QDir().mkpath(root + "/" + folder);
    CommandSandbox sandbox;
    sandbox.temporaryFolders = {root + "/tmp"};
    sandbox.writableRoots = {root + "/tools/bin"};
    // Of these, tools/bin and tmp/x/bin give their parent folders. The bin folders in tmp and in
    // the root stay as they are, since their parents are or hold the temporary folder. The root
    // itself is skipped for the same reason, relative/bin because it is not absolute, and gone
    // because it does not exist.
    const QString path = QStringList{"/usr/bin",          root + "/tools/bin", root + "/plain", "relative/bin",
                                     root + "/tmp/x/bin", root + "/tmp/bin",   root + "/bin",   root,
                                     root + "/gone"}
                             .join(u':');
    const CommandSandbox searching = sandbox.withSearchPath(path);
    // A bin folder brings its installation; never a temporary folder or what holds one.
    EXPECT_EQ(searching.searchFolders, (QStringList{"/usr", root + "/tools", root + "/plain", root + "/tmp/x",
                                                    root + "/tmp/bin", root + "/bin"}));
    const QStringList arguments = pelto::bubblewrapPlan(searching).arguments;
    // The first match ends at the last mention of /usr, so the folder is bound once even though it
    // is both a system folder and a search folder.
    EXPECT_EQ(triple(arguments, "--ro-bind", "/usr", "/usr"), arguments.lastIndexOf("/usr") - 2);
    EXPECT_GE(triple(arguments, "--ro-bind", root + "/tools", root + "/tools"), 0);
    // The search folder lies inside a temporary folder, so it has to be bound after the empty one
    // is mounted there; the other way round it would be covered.
    EXPECT_GT(triple(arguments, "--ro-bind", root + "/tmp/x", root + "/tmp/x"), arguments.indexOf(root + "/tmp"));
}

TEST(BubblewrapPlan, HidesAroundTheWritableRootsAndInsideThem) {
    testing_support::TestEnvironment environment;
    const QString root = QFileInfo(environment.root()).canonicalFilePath();
    environment.writeFile("outer/project/denied/key", "k");
    environment.writeFile("outer/project/secret.txt", "s");
    CommandSandbox sandbox;
    sandbox.writableRoots = {root + "/outer/project"};
    sandbox.hiddenPaths = {root + "/outer", root + "/outer/project/denied", root + "/outer/project/secret.txt",
                           root + "/outer/gone"};
    const QStringList arguments = pelto::bubblewrapPlan(sandbox).arguments;
    const qsizetype bind = triple(arguments, "--bind", root + "/outer/project", root + "/outer/project");
    // A hidden folder around the project is covered first, so the project shows through it.
    const qsizetype around = arguments.indexOf(root + "/outer");
    EXPECT_EQ(arguments[around - 1], "--tmpfs");
    EXPECT_LT(around, bind);
    // Passing "--ro-bind" as the third value ties the two covers together: the denied folder gets
    // an empty folder, and the cover of the next hidden path, a file, follows directly.
    EXPECT_GT(triple(arguments, "--tmpfs", root + "/outer/project/denied", "--ro-bind"), bind);
    EXPECT_GT(triple(arguments, "--ro-bind", "/dev/null", root + "/outer/project/secret.txt"), bind);
    // The hidden paths were filled in by hand here, so it is the plan itself that leaves out a
    // path that does not exist.
    EXPECT_FALSE(arguments.contains(root + "/outer/gone"));
}

TEST(SessionSockets, FindsThePathsInSocketAddresses) {
    // The values cover D-Bus addresses with one or several entries, a tmux value with fields after
    // the path, a URL with the unix scheme and a bare path. Display names and TCP addresses carry
    // no file path and give an empty list.
    const struct {
        const char *value;
        QStringList paths;
    } cases[] = {
        {"unix:path=/run/user/1000/bus,guid=0123", {"/run/user/1000/bus"}},
        {"unix:path=/a/bus;unix:tmpdir=/tmp", {"/a/bus", "/tmp"}},
        {"/tmp/tmux-1000/default,4242,0", {"/tmp/tmux-1000/default"}},
        {"unix:///run/user/1000/docker.sock", {"/run/user/1000/docker.sock"}},
        {"/home/u/.1password/agent.sock", {"/home/u/.1password/agent.sock"}},
        {":0", {}},
        {"wayland-0", {}},
        {"tcp:host=localhost,port=1", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pelto::pathsInSocketAddress(QString::fromLatin1(c.value)), c.paths) << c.value;
}

}  // namespace
