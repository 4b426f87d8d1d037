#pragma once
// The system prompt of one reply of the app's own agent, built afresh for every reply from the
// reply's facts: its tools, folder, sandbox, settings, the project's instructions and the date.
// Sections are fixed texts or small texts built from those facts, present only when their
// condition holds, and joined in a fixed order with a blank line between them.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "agent/runtime/command_sandbox.h"
#include "shared/models/ai_settings.h"

namespace pelto {

// A subagent of the folder. `tools` are its own tools under this app's names; none: all tools.
struct SubagentSummary {
    QString name;
    QString description;
    std::optional<QStringList> tools;
};

// The chosen output style: its instructions, and whether the coding instructions stay.
struct OutputStyleFacts {
    QString instructions;
    bool keepCodingInstructions = true;
};

struct SystemPromptFacts {
    std::optional<QString> workingFolder;
    bool hasTerminal = false;
    bool hasFileTools = false;
    bool hasWebSearch = false;
    bool hasExplore = false;
    bool hasTask = false;
    bool hasBackgroundAgents = false;
    bool hasArtifact = false;
    bool hasGeneratedUi = false;
    bool isCoordinator = false;
    bool hasTodos = false;
    bool hasQuestions = false;
    bool planMode = false;
    AiSettings settings;
    std::optional<CommandSandbox> sandbox;
    OutputStyleFacts outputStyle;
    std::optional<QString> projectInstructions;
    std::vector<SubagentSummary> subagents;
    // The reminder of an unfinished task list that a context summary cut off, as its owner built
    // it; none when the sent messages hold a task list or the latest one is done.
    std::optional<QString> todosReminder;
    // The skills block as its owner built it; empty when the folder has no skills.
    QString skillsBlock;
    std::optional<QString> gitBranch;
    QDateTime now;
    // The operating system named in the environment section.
    QString operatingSystem = operatingSystemName();

    static QString operatingSystemName();
};

QString replySystemPrompt(const SystemPromptFacts &facts);

QString currentDatePrompt(const QDateTime &now);
QString userInstructionsPrompt(const QString &instructions);
QString subagentsPrompt(const std::vector<SubagentSummary> &subagents, bool hasTask);
QString environmentPrompt(const std::optional<QString> &gitBranch, const QString &operatingSystem);
QString sandboxPrompt(const CommandSandbox &sandbox);

// The texts that open every system prompt and, with file tools, the coding instructions.
const QString &baseInstructions();
const QString &baseCodingPrompt();

}  // namespace pelto
