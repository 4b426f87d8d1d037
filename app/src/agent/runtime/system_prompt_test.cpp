#include "agent/runtime/system_prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using pelto::SystemPromptFacts;

// The golden files sit beside this test in the source tree.
QString goldenPath(const char *name) {
    return qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + QStringLiteral("/app/src/agent/runtime/testdata/") +
           QString::fromLatin1(name);
}

QString golden(const char *name) {
    const QString path = goldenPath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no golden file ") + path + u')';
    return QString::fromUtf8(file.readAll());
}

void writeGolden(const char *name, const QString &text) {
    QFile file(goldenPath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

QDateTime wednesdayNoonUtc() { return QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc()); }

pelto::CommandSandbox offlineSandbox() {
    pelto::CommandSandbox sandbox;
    sandbox.writableRoots = {"/work/shop", "/tmp"};
    sandbox.executable = "bwrap";
    return sandbox;
}

TEST(SystemPrompt, MatchesTheGoldenPrompts) {
    SystemPromptFacts bare;
    bare.now = wednesdayNoonUtc();
    bare.settings.instructions = "Answer in British English.";
    bare.projectInstructions = "The shop's own notes.";
    bare.outputStyle.instructions = "Explain each step.";
    bare.skillsBlock = "Skills: none worth naming.";

    SystemPromptFacts coding;
    coding.now = wednesdayNoonUtc();
    coding.workingFolder = "/work/shop";
    coding.hasTerminal = coding.hasFileTools = coding.hasWebSearch = coding.hasExplore = coding.hasTask = true;
    coding.hasBackgroundAgents = coding.hasTodos = coding.hasQuestions = true;
    coding.settings.commandTimeoutSeconds = 900;
    coding.sandbox = offlineSandbox();
    coding.gitBranch = "main";
    coding.subagents = {{"reviewer", "Reviews a change; use it proactively.", QStringList{"readFile", "grep"}},
                        {"fixer", "", std::nullopt}};
    coding.todosReminder = "Your task list still has open items.";

    SystemPromptFacts planning;
    planning.now = wednesdayNoonUtc();
    planning.hasFileTools = planning.hasTodos = planning.planMode = planning.hasExplore = true;
    planning.outputStyle = {"Teach as you go.", false};
    planning.subagents = {{"fixer", "Fixes things.", std::nullopt}};
    planning.todosReminder = "Your task list still has open items.";

    const struct {
        const char *file;
        const SystemPromptFacts *facts;
    } cases[] = {{"no_tools_prompt.txt", &bare}, {"coding_prompt.txt", &coding}, {"plan_mode_prompt.txt", &planning}};
    for (const auto &c : cases) {
        const QString prompt = pelto::replySystemPrompt(*c.facts);
        // PELTO_WRITE_GOLDEN=1 rewrites the files after a deliberate change of the prompt.
        if (qEnvironmentVariableIsSet("PELTO_WRITE_GOLDEN"))
            writeGolden(c.file, prompt);
        EXPECT_EQ(prompt.toStdString(), golden(c.file).toStdString()) << c.file;
    }
}

TEST(SystemPrompt, StatesTheTimeLimitAndNeverLessThanTenMinutesAsItsCeiling) {
    for (const auto &[limit, ceiling] : {std::pair{60, 600}, {900, 900}, {600, 600}}) {
        SystemPromptFacts facts;
        facts.hasTerminal = true;
        facts.workingFolder = "/w";
        facts.settings.commandTimeoutSeconds = limit;
        EXPECT_TRUE(pelto::replySystemPrompt(facts).contains(
            QStringLiteral("stopped after %1 seconds, unless run with `runInBackground` or given a longer "
                           "`timeoutSeconds`, up to %2, for")
                .arg(limit)
                .arg(ceiling)))
            << limit;
    }
}

TEST(SystemPrompt, NamesTheTimeZoneOnlyWhenItAddsToTheOffset) {
    const struct {
        QDateTime time;
        const char *expected;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone("Europe/Helsinki")),
         "Today is Wednesday, December 16, 2026 (2026-12-16) in the user's time zone (EET, UTC+02:00)."},
        {QDateTime(QDate(2027, 1, 3), QTime(9, 0), QTimeZone(-(3 * 3600 + 30 * 60))),
         "Today is Sunday, January 3, 2027 (2027-01-03) in the user's time zone (UTC-03:30)."},
        {QDateTime(QDate(2026, 7, 4), QTime(0, 0), QTimeZone::utc()),
         "Today is Saturday, July 4, 2026 (2026-07-04) in the user's time zone (UTC, UTC+00:00)."},
    };
    for (const auto &c : cases) {
        const QString prompt = pelto::currentDatePrompt(c.time);
        EXPECT_TRUE(prompt.startsWith(QString::fromUtf8(c.expected))) << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith("Use this date, not your training data, for anything that depends on today."));
    }
}

TEST(SystemPrompt, SaysWhetherSandboxedCommandsReachTheNetwork) {
    pelto::CommandSandbox sandbox = offlineSandbox();
    const QString offline = pelto::sandboxPrompt(sandbox);
    EXPECT_TRUE(
        offline.contains("and not to `.git/hooks`, `.git/config`, `.git/commondir`, `.git/modules`, "
                         "`.git/worktrees`, `.claude`, `.codex`, `.mcp.json`, `.agents/mcp_config.json`, "
                         "`.husky`, `.envrc` or `.vscode/tasks.json`; credentials"));
    EXPECT_TRUE(offline.contains("They can't reach the network, not even services on this computer,"));
    sandbox.network = true;
    EXPECT_TRUE(pelto::sandboxPrompt(sandbox).contains(" can't be read. They may reach the network. If a command"));
}

TEST(SystemPrompt, EnvironmentNamesTheSystemItRunsOn) {
    EXPECT_EQ(pelto::environmentPrompt(std::nullopt, SystemPromptFacts::operatingSystemName()),
              "Environment:\n- Operating system: Linux");
    EXPECT_EQ(pelto::environmentPrompt("feature/x", "Linux"),
              "Environment:\n- Operating system: Linux\n- Git branch: `feature/x`");
}

TEST(SystemPrompt, ListsEverySubagentUnderExploreWithoutTheTaskTool) {
    const std::vector<pelto::SubagentSummary> subagents = {{"writer", "Writes.", QStringList{"editFile"}},
                                                           {"reader", "", QStringList{"readFile"}}};
    EXPECT_EQ(pelto::subagentsPrompt(subagents, false),
              "These subagents can do a task for you; use them as their descriptions say, even unasked where they "
              "say to use them proactively.\nCall `explore` with `subagent` set to the name of one of these, which "
              "can only read and search files:\n- `writer`: Writes.\n- `reader`");
}

TEST(SystemPrompt, KeepsEachHeadingAfterABlankLineAndEachRuleOnALine) {
    for (const QString &text : {pelto::baseInstructions(), pelto::baseCodingPrompt()}) {
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].endsWith(u':') && !lines[i].startsWith(QLatin1String("- "))) {
                EXPECT_TRUE(lines[i - 1].isEmpty()) << lines[i].toStdString();
                EXPECT_TRUE(lines[i + 1].startsWith(QLatin1String("- "))) << lines[i].toStdString();
            }
        }
    }
    auto rulesUnder = [](const QString &text, const QString &heading) {
        const QStringList lines = text.split(u'\n');
        qsizetype count = 0;
        for (qsizetype i = lines.indexOf(heading) + 1; i > 0 && i < lines.size() && lines[i].startsWith("- "); ++i)
            ++count;
        return count;
    };
    EXPECT_EQ(rulesUnder(pelto::baseInstructions(), "Answering:"), 12);
    EXPECT_EQ(rulesUnder(pelto::baseCodingPrompt(), "Doing a task:"), 7);
    EXPECT_EQ(rulesUnder(pelto::baseCodingPrompt(), "Writing code:"), 13);
    EXPECT_EQ(rulesUnder(pelto::baseCodingPrompt(), "Checking the work:"), 4);
    EXPECT_EQ(rulesUnder(pelto::baseCodingPrompt(), "Staying safe:"), 3);
    EXPECT_EQ(rulesUnder(pelto::baseCodingPrompt(), "Keeping the user posted:"), 2);
    EXPECT_EQ(rulesUnder(pelto::baseCodingPrompt(), "Reporting:"), 5);
}

}  // namespace
