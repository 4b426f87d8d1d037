/*
 * Runs the built pelto-tools program as a child process with its rules subcommand and compares
 * exit code, standard output and standard error with exact expectations. One test copies a fixture
 * home and project into a temporary environment, so rules from both are merged and then applied to
 * a list of commands. The other covers bad arguments and a folder without rules.
 */
#include "testing/test_environment.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Output {
    // Stays -1 when the program hangs or crashes, which matches none of the codes expected below.
    int exitCode = -1;
    QString out;
    QString err;
};

Output rules(const QStringList &arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/pelto-tools", QStringList{"rules"} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(PeltoToolsRules, PrintsMergedRulesAndDecidesCommands) {
    testing_support::TestEnvironment environment;
    const QString fixture =
        qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/permissions/testdata/rules_fixture";
    environment.copyFolder(fixture + "/home", "home");
    const QString project = environment.copyFolder(fixture + "/project", "project");
    // Lies beside the project folder, so `cat ../outside.txt` names a real file that the project
    // doesn't contain.
    environment.writeFile("outside.txt", "x\n");

    // Several commands test the matching rather than the rule text: `/usr/bin/rm` must fall under
    // the rule for `rm`, and `git -C . push` under `git push` despite the option in between.
    const Output ran = rules({project, "--", "ls", "cat README.md", "npm test -- --watch", "make check", "python3 x.py",
                              "curl https://example.org", "/usr/bin/rm -rf x", "git -C . push", "docker ps",
                              "cat ../outside.txt", "cat ~/.ssh/config", "cargo build"});
    EXPECT_EQ(ran.exitCode, 0);
    const QString settings = project + "/.claude/settings.json";
    // The whole text is compared, so order counts: merged rules, then held entries with the file
    // they come from, then one decision per command in argument order. A held entry grants
    // nothing: `python3 x.py` still asks although `Bash(python3:*)` is listed as held.
    EXPECT_EQ(ran.out,
              "allow prefix\tnpm test\n"
              "allow prefix\tmake build\n"
              "allow prefix\tmake check\n"
              "ask command\tgit push\n"
              "ask command\tdocker\n"
              "deny command\trm\n"
              "deny command\tcurl\n"
              "deny command\tssh\n"
              "deny command\tgit reset --hard\n"
              "deny mcp\tmcp__prod_db\n"
              "allow path\tRead(~/.ssh/config)\n"
              "ask path\tRead(secrets/)\n"
              "ask path\tRead(*.key)\n"
              "ask path\tEdit(secrets/)\n"
              "ask path\tEdit(*.key)\n"
              "allow domain\tdocs.example.org\n"
              "held\t" +
                  settings +
                  "\tallow\tBash(python3:*)\n"
                  "held\t" +
                  settings +
                  "\tallow\tRead(**)\n"
                  "held\t" +
                  settings +
                  "\tadditionalDirectories\t../shared\n"
                  "allow\tls\n"
                  "allow\tcat README.md\n"
                  "allow\tnpm test -- --watch\n"
                  "allow\tmake check\n"
                  "ask\tpython3 x.py\n"
                  "deny\tcurl https://example.org\n"
                  "deny\t/usr/bin/rm -rf x\n"
                  "ask\tgit -C . push\n"
                  "ask\tdocker ps\n"
                  "ask\tcat ../outside.txt\n"
                  "ask\tcat ~/.ssh/config\n"
                  "ask\tcargo build\n");
    const QStringList problems = ran.err.split('\n', Qt::SkipEmptyParts);
    // Must stop the test on a mismatch, because both entries are indexed below.
    ASSERT_EQ(problems.size(), 2) << ran.err.toStdString();
    EXPECT_EQ(problems[0], "Skipped a prefix_rule call in " + environment.home() +
                               "/.codex/rules/b_network.rules, line 3: it has no decision");
    EXPECT_TRUE(problems[1].startsWith("Failed to read the command rules in " + project +
                                       "/.claude/settings.local.json, line 4: "))
        << problems[1].toStdString();
}

TEST(PeltoToolsRules, NeedsAFolder) {
    testing_support::TestEnvironment environment;
    EXPECT_EQ(rules({}).exitCode, 2);
    // Without `--` before it, `ls` is a surplus argument, so this is a usage error (2), while a
    // missing folder gives 1.
    EXPECT_EQ(rules({environment.root(), "ls"}).exitCode, 2);
    const Output missing = rules({environment.root() + "/none"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "pelto-tools rules: " + environment.root() + "/none isn't a folder.\n");
    // No rule lines are printed here, so `ls` is allowed without any rule naming it.
    const Output empty = rules({environment.root(), "--", "ls"});
    EXPECT_EQ(empty.out, "allow\tls\n");
    EXPECT_TRUE(empty.err.isEmpty());
}

}  // namespace
