#pragma once
// The instructions a project and its user already keep for their coding agents: instruction files
// such as AGENTS.md and CLAUDE.md in every folder from the repository root down to the working
// folder, the user's own in the home folder, and the rule folders of several agents, each with its
// own front-matter dialect. They become one section of the system prompt, ordered so that a later
// file takes precedence; instruction files of sub-folders come in only when a file there is read.

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/instruction_file.h"

namespace pelto {

// The front-matter convention of a rule folder.
enum class RuleDialect { antigravity, cursor, copilot, alwaysOn };

// When a rule applies.
enum class RuleTrigger { alwaysOn, modelDecision, glob, manual };

struct InstructionRule {
    QString body;
    QString description;
    QString globs;  // joined with ", "
    QString path;
    RuleTrigger trigger = RuleTrigger::manual;

    bool operator==(const InstructionRule &) const = default;
};

// A rule file's rule, or none when its front matter does not fit the dialect.
std::optional<InstructionRule> parseRule(const QString &text, RuleDialect dialect, const QString &path);

// The folders from the repository root (the nearest folder with ".git", at most 32 up) down to the
// working folder, outermost first; the working folder alone outside a repository.
QStringList foldersFromRoot(const QString &workingFolder);

// The user's files and rules, then for each folder from the root down its files and its rules.
std::vector<InstructionFile> loadProjectInstructionsSync(const QString &workingFolder,
                                                         const std::optional<QString> &home);
QCoro::Task<std::vector<InstructionFile>> loadProjectInstructions(QString workingFolder, std::optional<QString> home);

// The system-prompt section for a non-empty list of entries.
QString projectInstructionsPrompt(const QString &workingFolder, const std::vector<InstructionFile> &entries);

// The instruction files of the folders between the project folder and a file that was read (never
// the project folder itself), named by full path, outermost first, leaving out those in `shown`.
std::vector<InstructionFile> loadNestedInstructions(const QString &filePath, const QSet<QString> &shown,
                                                    const QString &projectFolder);

}  // namespace pelto
