/*
 * Runs `pelto-tools context` as a separate process over a home folder and a repository built from
 * small files, and compares what it prints with text spelled out in full. Each test sets up its
 * TestEnvironment first, because the child process inherits this process's environment. `context`
 * then starts the program and returns its exit code and both streams. Expected paths are put
 * together from the environment's folders.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "testing/test_environment.h"

namespace {

// The exit code stays -1 when the program crashes or runs past its minute, so such a run can't
// pass for the 0, 1 or 2 the tests expect.
struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

Output context(const QStringList &arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/pelto-tools", QStringList{"context"} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Creates the parent folders first, since QFile::link doesn't. A failed ASSERT_TRUE returns from
// this helper only, so the test is marked as failed but carries on.
void link(const QString &target, const QString &at) {
    QDir().mkpath(QFileInfo(at).path());
    ASSERT_TRUE(QFile::link(target, at));
}

TEST(PeltoToolsContext, PrintsWhatAReplyInTheFolderGets) {
    testing_support::TestEnvironment environment;
    const QString home = environment.home();
    const QString repo = environment.root() + "/repo";
    const QString app = repo + "/app";
    // An empty .git folder is enough here: no git command runs in this test. The same call creates
    // repo itself.
    QDir().mkpath(repo + "/.git");
    // Instructions at three levels, the user's first; a nested one comes in only when its file is read.
    environment.writeFile("home/.claude/CLAUDE.md", "User says hello.\n");
    environment.writeFile("repo/AGENTS.md", "Root: use tabs.\n");
    environment.writeFile("repo/app/AGENTS.md", "App: use spaces.\n");
    environment.writeFile("repo/app/src/AGENTS.md", "Src: no globals.\n");
    // Rule folders of three dialects.
    environment.writeFile("repo/app/.cursor/rules/api.mdc", "---\nglobs: [\"src/**\"]\ndescription: API style\n---\nA");
    // This rule and the Copilot one apply everywhere, so their contents are expected in full. The
    // Cursor rule has globs, so only its path, pattern and description are expected.
    environment.writeFile("repo/app/.windsurf/rules/always.md", "---\ntrigger: always_on\n---\nAlways lint.");
    environment.writeFile("repo/app/.github/instructions/all.instructions.md", "---\napplyTo: \"**\"\n---\nCopilot.");
    // Skills: a project skill, a home skill it shadows, a command with "@" references, a broken
    // skill and a link loop inside a skill root.
    environment.writeFile("repo/app/.claude/skills/review/SKILL.md", "---\nname: review\ndescription: Review\n---\nGo");
    // Without a name in its front matter, this skill is still expected as "review", the name of
    // its folder. That makes it clash with the project skill, which is on while this one is
    // shadowed.
    environment.writeFile("home/.claude/skills/review/SKILL.md", "---\ndescription: Home review\n---\nGo");
    // The command takes its name from the file. Of its two references, docs/notes.md is expected
    // as 6 characters ("Notes" and the line break), while .env is expected as left out although
    // the file exists.
    environment.writeFile("repo/app/.claude/commands/fix.md",
                          "---\ndescription: Fix\n---\nRead @docs/notes.md and @.env, then fix $1.");
    environment.writeFile("repo/app/docs/notes.md", "Notes\n");
    environment.writeFile("repo/app/.env", "TOKEN=x\n");
    // The line without a colon is the third of the file, counting the opening dashes, which is the
    // line number the message on standard error gives. With no description read, the skill's row
    // ends in an empty field.
    environment.writeFile("repo/app/.claude/skills/broken/SKILL.md", "---\nname: broken\nno colon here\n---\nB");
    // The link leads from inside the skills folder back to that folder. A search that followed it
    // without keeping track would not end, or would list the same skills again under group/loop.
    link(repo + "/app/.claude/skills", repo + "/app/.claude/skills/group/loop");
    // Switches the broken skill off by the path of its SKILL.md, which is why its state is
    // expected to be "off". The path has to be put in at run time because the environment picks
    // the root folder.
    environment.writeFile(
        "home/.codex/config.toml",
        ("[[skills.config]]\npath = \"" + app + "/.claude/skills/broken/SKILL.md\"\nenabled = false\n").toUtf8());
    // A subagent and a user output style.
    environment.writeFile("repo/app/.claude/agents/tester.md",
                          "---\nname: tester\ndescription: Runs tests\ntools: Read, Bash\neffort: High\n---\nTest.");
    // The front matter doesn't say whether coding instructions are kept, and the style is expected
    // to replace them, unlike the built-in ones.
    environment.writeFile("home/.claude/output-styles/Terse.md", "---\ndescription: Short\n---\nBe brief.");

    // src/main.ts is relative to app, not to the working directory of the process. It is never
    // created: its path alone brings in src/AGENTS.md.
    const Output ran = context({app, "src/main.ts"});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    const QString expected =
        "== instructions\n"
        "The user is working in `" +
        app +
        "`. Follow the instructions below for working in it; they take precedence "
        "over your defaults. Where they disagree, a later file takes precedence over an earlier one: the project's "
        "over the user's own, and a folder's over those of the folders above it.\n\n"
        "<user-instructions file=\"~/.claude/CLAUDE.md\">\nUser says hello.\n</user-instructions>\n\n"
        "<project-instructions file=\"" +
        repo +
        "/AGENTS.md\">\nRoot: use tabs.\n</project-instructions>\n\n"
        "<project-instructions file=\"AGENTS.md\">\nApp: use spaces.\n</project-instructions>\n\n"
        "<project-instructions file=\".windsurf/rules/always.md\">\nAlways lint.\n</project-instructions>\n\n"
        "<project-instructions "
        "file=\".github/instructions/all.instructions.md\">\nCopilot.\n</project-instructions>\n\n"
        "<project-instructions file=\".cursor/rules\">\nRules for some tasks only. Before working on a task one of "
        "them is for, read its file with `readFile` and follow it:\n- `" +
        app +
        "/.cursor/rules/api.mdc`: when "
        "working on files matching `src/**`. API style\n</project-instructions>\n"
        "== skills\n"
        "broken\tproject\t" +
        app +
        "/.claude/skills/broken/SKILL.md\toff\t\n"
        "review\tproject\t" +
        app +
        "/.claude/skills/review/SKILL.md\ton\tReview\n"
        "fix\tproject\t" +
        app +
        "/.claude/commands/fix.md\ton\tFix\n"
        "\t@docs/notes.md\t6 characters\n"
        "\t@.env\tleft out\n"
        "review\tuser\t" +
        home +
        "/.claude/skills/review/SKILL.md\tshadowed\tHome review\n"
        "== subagents\n"
        "tester\tRead,Bash\t-\thigh\t" +
        app +
        "/.claude/agents/tester.md\tRuns tests\n"
        "== output styles\n"
        "default\tbuilt-in\tkeeps coding instructions\t\n"
        "explanatory\tbuilt-in\tkeeps coding instructions\t\n"
        "learning\tbuilt-in\tkeeps coding instructions\t\n"
        "Terse\t" +
        home +
        "/.claude/output-styles/Terse.md\treplaces coding instructions\tShort\n"
        "== nested instructions for " +
        app +
        "/src/main.ts\n"
        "<instructions file=\"" +
        app + "/src/AGENTS.md\">\nSrc: no globals.\n</instructions>\n";
    EXPECT_EQ(ran.out, expected);
    // The comparison is exact, so the broken front matter must be the only thing reported; the
    // .env left out above shows up on standard output alone.
    EXPECT_EQ(ran.err, "Read " + app +
                           "/.claude/skills/broken/SKILL.md without part of its front matter: line 3 "
                           "isn't a key and a value\n");
}

TEST(PeltoToolsContext, RefusesWhatIsNoFolder) {
    testing_support::TestEnvironment environment;
    // No folder at all is a usage error and exits with 2, while a path that isn't a folder exits
    // with 1 and a message naming the problem.
    EXPECT_EQ(context({}).exitCode, 2);
    const Output ran = context({environment.root() + "/missing"});
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_TRUE(ran.err.contains("isn't a folder")) << ran.err.toStdString();
}

}  // namespace
