#include "features/skills/prompt_commands.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

Skill named(const char *name, const char *description = "") {
    return Skill{QString::fromUtf8(name),
                 QString::fromUtf8(description),
                 QStringLiteral("body of ") + name,
                 {},
                 {},
                 {},
                 {},
                 {},
                 {}};
}

QStringList namesOf(const std::vector<Skill> &commands) {
    QStringList names;
    for (const Skill &c : commands)
        names.append(c.name);
    return names;
}

const Skill &find(const std::vector<Skill> &commands, const QString &name) {
    for (const Skill &c : commands)
        if (c.name == name)
            return c;
    throw std::runtime_error("no such command");
}

TEST(PromptCommands, BuiltInBodies) {
    struct Case {
        const char *name;
        const char *description;
        const char *firstLine;
        const char *whenNothing;
    };
    const Case cases[] = {
        {"feat", "Build a new feature", "Build this feature: $ARGUMENTS",
         "If no feature is described, ask what to build and stop."},
        {"fix", "Find and fix a bug at its root cause", "Fix this bug: $ARGUMENTS",
         "If no bug is described, ask what goes wrong and stop."},
        {"docs", "Write or update documentation", "Write or update documentation: $ARGUMENTS",
         "If nothing is named, document what the uncommitted changes (`git diff HEAD`) leave undocumented."},
        {"style", "Fix formatting and code style without changing behaviour",
         "Fix the formatting and code style of: $ARGUMENTS",
         "If nothing is named, work on the files the uncommitted changes (`git diff HEAD`) touch."},
        {"refactor", "Restructure code without changing behaviour", "Refactor: $ARGUMENTS",
         "If nothing is named, ask what to restructure and why, and stop."},
        {"test", "Add or improve tests", "Add or improve tests for: $ARGUMENTS",
         "If nothing is named, cover what the uncommitted changes (`git diff HEAD`) leave untested."},
        {"chore", "Do maintenance: dependencies, build, config or tooling", "Do this maintenance task: $ARGUMENTS",
         "If no task is described, ask what to do and stop."},
        {"init", "Write the AGENTS.md agents follow in this project",
         "Write the instructions coding agents get for working in this project. $ARGUMENTS",
         "If you can't read or change files, say that you need the terminal to read and change files, and\nstop."},
        {"explain", "Explain how code works, without changing it", "Explain: $ARGUMENTS",
         "If nothing is named, explain how this project is laid out: its main parts, where they live and how\n"
         "a request or a run flows through them."},
        {"security-review", "Review the changes on this branch for security vulnerabilities",
         "Do a security review of the changes on this branch. $ARGUMENTS", "## What to look for"},
    };
    const std::vector<Skill> &commands = builtInCommands();
    ASSERT_EQ(commands.size(), std::size(cases));
    for (size_t i = 0; i < commands.size(); ++i) {
        const Case &c = cases[i];
        const Skill &command = commands[i];
        EXPECT_EQ(command.name, c.name);
        EXPECT_EQ(command.description, c.description) << c.name;
        EXPECT_EQ(command.body.section('\n', 0, 0), c.firstLine) << c.name;
        EXPECT_TRUE(command.body.contains(QString::fromUtf8(c.whenNothing))) << c.name;
        const bool isCommitType = i < 7;
        EXPECT_EQ(command.body.contains("## Finish"), isCommitType) << c.name;
        if (isCommitType) {
            EXPECT_TRUE(command.body.contains(QStringLiteral("   %1(optional scope): imperative summary").arg(c.name)))
                << c.name;
            EXPECT_TRUE(command.body.contains(QStringLiteral("The first line is the type `%1`").arg(c.name))) << c.name;
            EXPECT_TRUE(command.body.contains("## Approach")) << c.name;
        }
        for (const QString &line : command.body.split('\n'))
            EXPECT_FALSE(line.endsWith(' ')) << c.name << ": " << line.toStdString();
    }
    EXPECT_EQ(namesOf(commitCommands()), QStringList({"feat", "fix", "docs", "style", "refactor", "test", "chore"}));
    const QString review = find(commands, "security-review").body;
    EXPECT_LT(review.indexOf("## Scope"), review.indexOf("## What to look for"));
    EXPECT_LT(review.indexOf("## What to look for"), review.indexOf("## Rules"));
    EXPECT_TRUE(find(commands, "init").body.endsWith("the terminal to read and change files, and\nstop."));
}

TEST(PromptCommands, SkillsReplaceBuiltInsAndNamesSortByCodeUnits) {
    const std::vector<Skill> result = withBuiltInCommands({named("fix", "project fix"), named("Zeta"), named("alpha")});
    EXPECT_EQ(namesOf(result), QStringList({"Zeta", "alpha", "chore", "docs", "explain", "feat", "fix", "init",
                                            "refactor", "security-review", "style", "test"}));
    EXPECT_EQ(find(result, "fix").description, "project fix");
}

TEST(PromptCommands, ComposerCommands) {
    const std::vector<Skill> skills = {named("help", "project help"), named("deploy")};
    const std::vector<Skill> agent = {named("deploy", "agent deploy"), named("feat", "agent feat"),
                                      named("plan", "first"), named("plan", "second"), named("Agent")};
    const QStringList unavailable = {"review", "diff", "memory", "export", "rename", "copy", "undo"};

    const std::vector<Skill> result = composerCommands(skills, agent, unavailable);
    const QStringList names = namesOf(result);
    EXPECT_EQ(names, QStringList({"Agent",       "chore",
                                  "clear",       "compact",
                                  "context",     "deploy",
                                  "docs",        "doctor",
                                  "explain",     "feat",
                                  "fix",         "help",
                                  "hooks",       "init",
                                  "loop",        "lsp",
                                  "mcp",         "model",
                                  "new",         "output-style",
                                  "permissions", "plan",
                                  "refactor",    "resume",
                                  "schedule",    "security-review",
                                  "skills",      "status",
                                  "style",       "test"}));
    EXPECT_EQ(find(result, "help").description, "project help");
    EXPECT_EQ(find(result, "deploy").body, "body of deploy");
    EXPECT_EQ(find(result, "feat").body, builtInCommands()[0].body);
    EXPECT_EQ(find(result, "plan").description, "first");
    EXPECT_EQ(find(result, "model").description, "");
    EXPECT_EQ(find(result, "model").body, "");

    // With everything available and no agent, every app command is offered.
    EXPECT_EQ(composerCommands({}, {}, {}).size(), composerAppCommands().size() + builtInCommands().size());
}

TEST(SkillPrompt, ArgumentsAndPlaceholders) {
    Skill skill = named("fix");
    skill.body = "Fix: $ARGUMENTS ($1/$2/$3, $10)";
    EXPECT_EQ(skill.prompt("a $1 b"),
              "The user ran the `/fix` skill. Follow its instructions.\n\n<skill name=\"fix\">\n"
              "Fix: a $1 b ($1/$2/$3, $10)\n</skill>");

    skill.commandFile = "/p/.claude/commands/fix.md";
    EXPECT_EQ(skill.prompt("one  two"),
              "The user ran the `/fix` command. Follow its instructions.\n\n"
              "<skill name=\"fix\">\nFix: one  two (one/two/, $10)\n</skill>");

    Skill folder = named("pdf");
    folder.body = "Read $ARGUMENTS";
    folder.folder = "/skills/pdf";
    folder.referencedFiles = {{"ref.md", "a"}, {"b.md", "b\n"}};
    EXPECT_EQ(folder.prompt("x"),
              "The user ran the `/pdf` skill. Follow its instructions; any files they mention are in `/skills/pdf`.\n\n"
              "<skill name=\"pdf\">\nRead x\n</skill>\n\n<file path=\"ref.md\">\na\n</file>\n\n<file "
              "path=\"b.md\">\nb\n</file>");
}

}  // namespace
