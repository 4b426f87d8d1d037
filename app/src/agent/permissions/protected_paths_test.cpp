/*
 * Exercises how a repository's hooks folder is found, from raw config text up to the finished list
 * of protected paths. The first test hands config text straight to the parser, while the other two
 * build real repositories with the git program inside a test environment. These rewrite
 * core.hooksPath between checks, so each expectation depends on the git command just before it.
 */
#include "agent/permissions/protected_paths.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "testing/test_environment.h"

namespace {

// The ASSERT macros leave only this helper, so the calling test runs on after a failed git
// command.
void git(const QString &folder, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    // waitForFinished also gives false when the program could not be started, so a machine without
    // git stops here, before an exit code is read.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(ProtectedPaths, ReadsTheLastHooksPathOfTheCoreSections) {
    const struct {
        const char *name;
        const char *config;
        std::optional<QString> hooks;
    } cases[] = {
        {"plain", "[core]\n\thooksPath = .githooks\n", ".githooks"},
        {"quoted, then a comment", "[core]\n hookspath = \"my hooks\" # team hooks\n", "my hooks"},
        {"unquoted, then a comment", "[core]\nhooksPath = tools/hooks   ; ours\n", "tools/hooks"},
        {"key on the section line", "[Core] hooksPath = h\n", "h"},
        {"another section", "[alias]\nhooksPath = no\n", std::nullopt},
        {"the last one wins", "[core]\nhooksPath = a\n[user]\nname = x\n[core]\nhooksPath = b\n", "b"},
        {"an empty value is no value", "[core]\nhooksPath = a\nhooksPath =\n", "a"},
        {"commented out", "[core]\n# hooksPath = a\n; hooksPath = b\n", std::nullopt},
        {"unclosed section", "[core\nhooksPath = a\n", std::nullopt},
        {"Windows line ends", "[core]\r\nhooksPath = a\r\n", "a"},
    };
    // Quotes, trailing comments and carriage returns must be gone from the result, while a space
    // inside quotes stays. An empty later value leaves the earlier one standing: a, then nothing,
    // gives a.
    for (const auto &c : cases)
        EXPECT_EQ(pelto::hooksPathInConfig(QString::fromUtf8(c.config)), c.hooks) << c.name;
}

TEST(ProtectedPaths, AddsTheProjectsOwnHooksFolderFromGitsConfiguration) {
    testing_support::TestEnvironment environment;
    const QString repo = environment.root() + "/repo";
    QDir().mkpath(repo);
    git(repo, {"init", "-q"});
    const QStringList standard = pelto::standardProtectedPaths();
    // The comparisons below build on this list, so a change in its length has to be matched here.
    ASSERT_EQ(standard.size(), 12);
    EXPECT_EQ(pelto::protectedPathsIn(repo, environment.home()), standard);

    // Setting the key again replaces its value, so the repository never holds two hooks paths
    // during this test.
    git(repo, {"config", "core.hooksPath", ".githooks"});
    EXPECT_EQ(pelto::protectedPathsIn(repo, environment.home()), standard + QStringList{".githooks"});

    // A hooks folder outside the project, or the project itself, adds nothing.
    git(repo, {"config", "core.hooksPath", "/elsewhere/hooks"});
    EXPECT_EQ(pelto::protectedPathsIn(repo, environment.home()), standard);
    git(repo, {"config", "core.hooksPath", "."});
    EXPECT_EQ(pelto::protectedPathsIn(repo, environment.home()), standard);
    // One the standard list holds already is not added twice.
    git(repo, {"config", "core.hooksPath", ".husky"});
    EXPECT_EQ(pelto::protectedPathsIn(repo, environment.home()), standard);
}

TEST(ProtectedPaths, ExpandsAHomeHooksPathAndFollowsAWorktreesGitFile) {
    testing_support::TestEnvironment environment;
    const QString home = environment.home();
    // The value is written to the user's own configuration, not the repository's, so finding it
    // proves that both are looked at.
    environment.writeFile("home/.gitconfig", "[core]\n\thooksPath = ~/repo/hooks\n");
    const QString repo = home + "/repo";
    QDir().mkpath(repo);
    git(repo, {"init", "-q"});
    EXPECT_EQ(pelto::gitHooksPath(repo, home), home + "/repo/hooks");
    // An absolute path inside the repository is listed relative to it and after the standard
    // entries: home/repo/hooks becomes hooks.
    EXPECT_EQ(pelto::protectedPathsIn(repo, home).last(), "hooks");

    // A linked worktree's .git is a file; its configuration is the main repository's.
    git(repo, {"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty", "-m", "one"});
    git(repo, {"config", "core.hooksPath", "shared-hooks"});
    const QString worktree = environment.root() + "/linked";
    // Adding a worktree needs a commit to check out, which is why the empty one was made first.
    git(repo, {"worktree", "add", "-q", worktree});
    EXPECT_EQ(pelto::repositoryConfig(worktree + "/.git"), repo + "/.git/config");
    // The repository's own value wins over the one still standing in the home configuration.
    EXPECT_EQ(pelto::gitHooksPath(worktree, home), "shared-hooks");
    EXPECT_EQ(pelto::protectedPathsIn(worktree, home).last(), "shared-hooks");

    environment.writeFile("not-a-worktree/.git", "no gitdir line here\n");
    EXPECT_EQ(pelto::repositoryConfig(environment.root() + "/not-a-worktree/.git"), std::nullopt);
}

}  // namespace
