/*
 * Checks which instruction files and rules get loaded, in what order and under what names, by
 * writing small trees below the test environment's root and loading them. Most tests compare whole
 * ordered lists, because a later entry takes precedence and a changed order would change the
 * prompt's meaning. Rule parsing is tested on strings alone, and two tests also compare the exact
 * log lines for files that were left out.
 */
#include "features/project/project_instructions.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/test_environment.h"

using namespace pelto;

namespace {

// GoogleTest builds a new fixture for each test, so every test gets its own environment_ and two
// tests can both use a folder such as `w`.
class ProjectInstructions : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return environment_.root() + u'/' + relative; }
    // Tests pass paths whose folders do not exist yet, such as `w/.roo/rules/anything`, and rely
    // on writeFile to make them.
    QString write(const QString &relative, const QByteArray &content) const {
        return environment_.writeFile(relative, content);
    }

    testing_support::TestEnvironment environment_;
};

// Keeps the entries' order, so one comparison checks selection, naming and precedence together.
QStringList names(const std::vector<InstructionFile> &entries) {
    QStringList shown;
    for (const InstructionFile &entry : entries)
        shown.append(entry.fileName);
    return shown;
}

TEST_F(ProjectInstructions, RootToWorkingFolderAfterTheUsersOwn) {
    // An empty `.git` folder is enough to make `repo` the root; without it `repo/AGENTS.md` would
    // not be read for `repo/app`.
    QDir().mkpath(path("repo/.git"));
    write("repo/AGENTS.md", "Root rules");
    write("repo/CLAUDE.md", "Root rules\n");  // a copy shows once, under the first name
    write("repo/app/AGENTS.md", "App rules");
    // Lies below the working folder, so it must be missing from the result.
    write("repo/app/src/AGENTS.md", "Only when reading src");
    write("home/.claude/CLAUDE.md", "Mine");
    write("home/.gemini/config/rules/style.md", "---\ntrigger: always_on\n---\nUser rule");

    // The trailing slash is part of the test: the working folder's own file must still be named
    // plainly `AGENTS.md`.
    const std::vector<InstructionFile> entries = loadProjectInstructionsSync(path("repo/app/"), path("home"));
    // Six files give four entries: the root's CLAUDE.md counts as a copy although it ends in an
    // extra newline, and the file in `src` is too deep. Names show the origin: `~/` for the
    // user's, a full path for a folder above, a relative one for the working folder.
    EXPECT_EQ(names(entries), (QStringList{"~/.claude/CLAUDE.md", "~/.gemini/config/rules/style.md",
                                           path("repo/AGENTS.md"), "AGENTS.md"}));
    const QString prompt = projectInstructionsPrompt(path("repo/app"), entries);
    EXPECT_TRUE(prompt.startsWith("The user is working in `" + path("repo/app") +
                                  "`. Follow the instructions below for working in it; they take precedence over "
                                  "your defaults. Where they disagree, a later file takes precedence"));
    EXPECT_TRUE(prompt.contains("<user-instructions file=\"~/.claude/CLAUDE.md\">\nMine\n</user-instructions>\n\n"));
    // The working folder's file closes the prompt, which gives it the highest precedence.
    EXPECT_TRUE(prompt.endsWith("<project-instructions file=\"AGENTS.md\">\nApp rules\n</project-instructions>"));

    // Outside a repository only the folder itself is read.
    write("plain/sub/AGENTS.md", "Sub");
    // No `.git` lies in `plain`, so the parent's file must stay out. This also needs the
    // environment's root to be outside any repository.
    write("plain/AGENTS.md", "Parent");
    EXPECT_EQ(names(loadProjectInstructionsSync(path("plain/sub"), std::nullopt)), QStringList{"AGENTS.md"});
    // With a single entry there is no later file, so the sentence about disagreement is left out.
    const std::vector<InstructionFile> single{{"Only", "AGENTS.md"}};
    EXPECT_FALSE(projectInstructionsPrompt("/w", single).contains("Where they disagree"));
}

TEST_F(ProjectInstructions, RuleDialects) {
    // An empty `trigger` means that parseRule must return no rule; `globs` is then not compared.
    struct Case {
        RuleDialect dialect;
        const char *text;
        std::optional<RuleTrigger> trigger;
        const char *globs;
    };
    // The rows fix the order in which keys win. For cursor, alwaysApply beats globs (which are
    // still kept), globs beat a description, and with none of them the rule is manual. Antigravity
    // rejects a file without a trigger, or whose trigger lacks its glob or description. Copilot's
    // `**` becomes always on with empty globs. For alwaysOn, `paths` turns the rule into a glob
    // rule, and both list forms end up joined by a comma and a space.
    const Case cases[] = {
        {RuleDialect::cursor, "---\nalwaysApply: true\nglobs: x\n---\nB", RuleTrigger::alwaysOn, "x"},
        {RuleDialect::cursor, "---\nglobs: src/**\ndescription: API style\n---\nB", RuleTrigger::glob, "src/**"},
        {RuleDialect::cursor, "---\ndescription: D\n---\nB", RuleTrigger::modelDecision, ""},
        {RuleDialect::cursor, "B", RuleTrigger::manual, ""},
        {RuleDialect::antigravity, "B", std::nullopt, ""},
        {RuleDialect::antigravity, "---\ntrigger: glob\n---\nB", std::nullopt, ""},
        {RuleDialect::antigravity, "---\ntrigger: model_decision\n---\nB", std::nullopt, ""},
        {RuleDialect::antigravity, "---\ntrigger: model_decision\ndescription: D\n---\nB", RuleTrigger::modelDecision,
         ""},
        {RuleDialect::antigravity, "---\ntrigger: glob\nglob: \"*.ts\"\n---\nB", RuleTrigger::glob, "*.ts"},
        {RuleDialect::copilot, "---\napplyTo: '**'\n---\nB", RuleTrigger::alwaysOn, ""},
        {RuleDialect::copilot, "---\napplyTo: src/**\n---\nB", RuleTrigger::glob, "src/**"},
        {RuleDialect::alwaysOn, "B", RuleTrigger::alwaysOn, ""},
        {RuleDialect::alwaysOn, "---\npaths: [src/**]\n---\nB", RuleTrigger::glob, "src/**"},
        {RuleDialect::alwaysOn, "---\npaths: [\"src/**\", \"lib/*.ts\"]\n---\nB", RuleTrigger::glob,
         "src/**, lib/*.ts"},
        {RuleDialect::alwaysOn, "---\npaths:\n  - src/**\n  - lib/*.ts\n---\nB", RuleTrigger::glob, "src/**, lib/*.ts"},
    };
    for (const Case &c : cases) {
        // All rows share the same assertions, so the trace is what tells which text failed.
        SCOPED_TRACE(c.text);
        const std::optional<InstructionRule> rule = parseRule(QString::fromUtf8(c.text), c.dialect, "/r.md");
        // Must be fatal: `*c.trigger` below may only be read when both sides hold a value.
        ASSERT_EQ(rule.has_value(), c.trigger.has_value());
        if (rule) {
            EXPECT_EQ(rule->trigger, *c.trigger);
            EXPECT_EQ(rule->globs, QString::fromUtf8(c.globs));
            EXPECT_EQ(rule->body, "B");
        }
    }
}

TEST_F(ProjectInstructions, RuleFoldersBecomeEntriesAndAnIndex) {
    write("w/.cursor/rules/a-always.mdc", "---\nalwaysApply: true\n---\nAlways");
    write("w/.cursor/rules/b-api.mdc", "---\nglobs: src/**\ndescription: API style\n---\nAPI");
    // Without front matter a cursor rule is manual, so it appears neither as an entry nor in the
    // index.
    write("w/.cursor/rules/c-none.mdc", "Never used");
    write("w/.windsurf/rules/decide.md", "---\ntrigger: model_decision\ndescription: When deploying\n---\nDeploy");
    write("w/.github/instructions/all.instructions.md", "---\napplyTo: '**'\n---\nCopilot");
    // Lacks the `.instructions.md` ending that the file before it has, so it is passed over
    // without a log line.
    write("w/.github/instructions/x.md", "Not read");
    // This folder takes files of any name, even without an extension, but not hidden ones.
    write("w/.roo/rules/anything", "Roo");
    write("w/.roo/rules/.hidden", "Hidden");
    write("w/.clinerules/x.md", "Cline");
    // The byte 0xff cannot occur in UTF-8, nor can 0xfe below, so both files fail to decode.
    write("w/.clinerules/bad.md", "\xff");
    write("w/CLAUDE.md", "\xfe");
    // Has to exist before the load, whose messages it collects.
    testing_support::LogCapture log;
    const std::vector<InstructionFile> entries = loadProjectInstructionsSync(path("w"), std::nullopt);
    // Always-on rules become one entry each, in a fixed folder order that is not alphabetical.
    // Rules that depend on the task share one index entry at the end.
    EXPECT_EQ(names(entries), (QStringList{".cursor/rules/a-always.mdc", ".clinerules/x.md", ".roo/rules/anything",
                                           ".github/instructions/all.instructions.md", ".windsurf/rules"}));
    ASSERT_EQ(entries.size(), 5u);
    // The index is named after `.windsurf/rules` but also lists the cursor rule. It gives full
    // paths and conditions instead of the bodies, since the agent is told to read each file when
    // it applies.
    EXPECT_EQ(entries[4].contents,
              "Rules for some tasks only. Before working on a task one of them is for, read its file with `readFile` "
              "and follow it:\n- `" +
                  path("w/.windsurf/rules/decide.md") + "`: When deploying\n- `" + path("w/.cursor/rules/b-api.mdc") +
                  "`: when working on files matching `src/**`. API style");
    // The folder's instruction file is reported before its rules, and the two kinds are worded
    // differently.
    EXPECT_EQ(log.lines, (QStringList{"Failed to read " + path("w/CLAUDE.md") + ": the file isn't UTF-8 text",
                                      "Skipped " + path("w/.clinerules/bad.md") + ", which isn't UTF-8 text"}));
}

TEST_F(ProjectInstructions, LongFilesAreCut) {
    write("w/AGENTS.md", QByteArray(40000, 'x'));
    const std::vector<InstructionFile> entries = loadProjectInstructionsSync(path("w"), std::nullopt);
    // Of 40000 characters the first 32000 stay, and the note reports the remaining 8000.
    EXPECT_TRUE(projectInstructionsPrompt(path("w"), entries)
                    .endsWith(QString(32000, u'x') + "\n… (8000 more characters)\n</project-instructions>"));
}

TEST_F(ProjectInstructions, NestedInstructionsOnTheWayDown) {
    const QString p = path("p");
    write("p/AGENTS.md", "Project");
    write("p/src/AGENTS.md", "Src");
    write("p/src/CLAUDE.md", "Src");
    write("p/src/GEMINI.md", "Gemini src");
    write("p/src/app/AGENTS.md", "App");
    // `p2` begins with the same text as `p`, so a plain string prefix test would wrongly take it
    // for a part of the project.
    write("p2/x/AGENTS.md", "Other project");
    auto nested = [&](const QString &file, const QSet<QString> &shown) {
        QStringList shownNames;
        // Entry names are full paths; cutting off the project's path leaves `/src/AGENTS.md`.
        for (const InstructionFile &entry : loadNestedInstructions(file, shown, p))
            shownNames.append(entry.fileName.mid(p.size()) + u'=' + entry.contents);
        return shownNames;
    };
    // `src/CLAUDE.md` has the same contents as `src/AGENTS.md` and is dropped, and the project's
    // own file is not repeated.
    EXPECT_EQ(nested(p + "/src/app/main.ts", {}),
              (QStringList{"/src/AGENTS.md=Src", "/src/GEMINI.md=Gemini src", "/src/app/AGENTS.md=App"}));
    // `shown` works by path, not by contents: with AGENTS.md left out, the equal CLAUDE.md is no
    // longer a copy of a returned entry and comes in, after GEMINI.md.
    EXPECT_EQ(nested(p + "/src/x.ts", {p + "/src/AGENTS.md"}),
              (QStringList{"/src/GEMINI.md=Gemini src", "/src/CLAUDE.md=Src"}));
    EXPECT_TRUE(nested(p + "/main.ts", {}).isEmpty());
    EXPECT_TRUE(nested(path("p2/x/y.ts"), {}).isEmpty());
    // The `..` is not collapsed first: `p/app` has no instructions, yet those of `src` on the
    // written path are returned.
    EXPECT_EQ(nested(p + "/src/../app/x.ts", {}), (QStringList{"/src/AGENTS.md=Src", "/src/GEMINI.md=Gemini src"}));
}

// A repository can commit links; what they lead to outside it, or to a key, never reaches the
// prompt, while links that stay inside (and the user's dotfiles inside the home folder) still work.
TEST_F(ProjectInstructions, LinksAreReadOnlyWhereTheyStayInsideAndLookHarmless) {
    QDir().mkpath(path("repo/.git"));
    const QString home = path("home");
    write("home/.ssh/id_ed25519", "PRIVATE KEY");
    write("home/.aws/credentials", "aws_secret_access_key = x");
    write("home/dotfiles/claude.md", "Dotfile rules");
    write("elsewhere/notes.md", "Someone else's notes");
    write("repo/docs/agents.md", "Linked inside");
    // Inside the repository, so only the check for secrets can keep it out.
    write("repo/.env", "TOKEN=1");
    write("repo/sub/real.md", "Nested inside");
    QDir().mkpath(path("repo/.cursor/rules"));
    QDir().mkpath(path("repo/.clinerules"));
    QDir().mkpath(path("repo/.github"));
    QDir().mkpath(path("home/.claude"));
    QDir().mkpath(path("home/.gemini"));
    // Relative targets count from the link's own folder: `../.env` in `repo/.clinerules` is
    // `repo/.env`. A failed assertion leaves only this lambda, not the test.
    const auto link = [this](const QString &target, const QString &relative) {
        ASSERT_TRUE(QFile::link(target, path(relative))) << relative.toStdString();
    };
    link("../home/.ssh/id_ed25519", "repo/CLAUDE.md");
    link(path("home/.aws/credentials"), "repo/.cursor/rules/aws.mdc");
    link(path("elsewhere/notes.md"), "repo/.clinerules/notes.md");
    link("../.env", "repo/.clinerules/env.md");
    link("../docs/agents.md", "repo/.github/copilot-instructions.md");
    link(path("home/dotfiles/claude.md"), "home/.claude/CLAUDE.md");
    link(path("home/.ssh/id_ed25519"), "home/.gemini/GEMINI.md");
    link(path("elsewhere/notes.md"), "repo/sub/AGENTS.md");
    // The skipped AGENTS.md beside it must not keep this link from being read.
    link("real.md", "repo/sub/CLAUDE.md");
    testing_support::LogCapture log;

    const std::vector<InstructionFile> entries = loadProjectInstructionsSync(path("repo"), home);
    QStringList contents;
    for (const InstructionFile &entry : entries)
        contents.append(entry.fileName + u'=' + entry.contents);
    EXPECT_EQ(contents,
              (QStringList{"~/.claude/CLAUDE.md=Dotfile rules", ".github/copilot-instructions.md=Linked inside"}));
    QStringList nestedContents;
    for (const InstructionFile &entry : loadNestedInstructions(path("repo/sub/x.ts"), {}, path("repo")))
        nestedContents.append(entry.contents);
    EXPECT_EQ(nestedContents, QStringList{"Nested inside"});

    const QString repo = path("repo");
    // CLAUDE.md's target is both outside and a key, and is reported as outside, so that check
    // comes first. The user's files are logged before the repository's, and the last line comes
    // from the nested load, which shares this capture.
    EXPECT_EQ(
        log.lines,
        (QStringList{
            "Skipped " + home + "/.gemini/GEMINI.md: it leads to " + home +
                "/.ssh/id_ed25519, which looks like a secret.",
            "Skipped " + repo + "/CLAUDE.md: it leads to " + home + "/.ssh/id_ed25519, outside " + repo + ".",
            "Skipped " + repo + "/.cursor/rules/aws.mdc: it leads to " + home + "/.aws/credentials, outside " + repo +
                ".",
            "Skipped " + repo + "/.clinerules/env.md: it leads to " + repo + "/.env, which looks like a secret.",
            "Skipped " + repo + "/.clinerules/notes.md: it leads to " + path("elsewhere/notes.md") + ", outside " +
                repo + ".",
            "Skipped " + repo + "/sub/AGENTS.md: it leads to " + path("elsewhere/notes.md") + ", outside " + repo + ".",
        }))
        << log.lines.join('\n').toStdString();
}

}  // namespace
