/*
 * Gathers a folder's skills, subagents, command rules, git summary, output styles and instructions
 * into one runtime::FolderContext. Each loader here is a coroutine with its own copies of the
 * folder and home paths, so the loaders share no state and can overlap. Those for skills,
 * subagents, rules and styles turn a failure into a log line and an empty result, while the
 * instructions loader lets it through to the caller. loadFolderContext starts them all before it
 * awaits the first.
 */
#include "features/project/folder_context.h"

#include <exception>
#include <utility>
#include <vector>

#include "agent/permissions/agent_rules_loader.h"
#include "agent/permissions/denied_read_paths.h"
#include "features/project/folder_git_context.h"
#include "features/project/project_instructions.h"
#include "features/skills/output_style_files.h"
#include "features/skills/skill_references.h"
#include "features/skills/subagent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

QString failureText(const std::exception &error) { return QString::fromUtf8(error.what()); }

QCoro::Task<std::optional<runtime::FolderSkills>> folderSkills(std::optional<QString> folder, SkillFilter enabled,
                                                               QString home) {
    if (!folder)
        co_return std::nullopt;
    try {
        QCoro::Task<std::vector<Skill>> loading = loadSkills(folder, std::move(enabled), home);
        const std::vector<Skill> found = co_await loading;
        // No skills at all is reported as none, not as an empty set with a library.
        if (found.empty())
            co_return std::nullopt;
        // Every skill's files are read at once; the tasks run as soon as they are made.
        std::vector<QCoro::Task<Skill>> reading;
        reading.reserve(found.size());
        for (const Skill &skill : found)
            reading.push_back(withReferencedFiles(skill, *folder));
        runtime::FolderSkills result;
        // Awaited in the order they were started, so the skills keep the loader's order whichever
        // finishes first.
        for (QCoro::Task<Skill> &task : reading)
            result.skills.push_back(co_await task);
        // Built only now because it needs the skills with their referenced files already read.
        result.library = tools::skillLibrary(result.skills);
        co_return result;
    } catch (const std::exception &error) {
        // One skill whose files cannot be read ends up here too, and then the folder gets no
        // skills, not just one fewer.
        appLog(QStringLiteral("Failed to load skills: ") + failureText(error));
        co_return std::nullopt;
    }
}

QCoro::Task<std::vector<Subagent>> folderSubagents(std::optional<QString> folder, QString home) {
    if (!folder)
        co_return std::vector<Subagent>{};
    try {
        QCoro::Task<std::vector<Subagent>> loading = loadSubagents(*folder, home);
        std::vector<Subagent> subagents = co_await loading;
        co_return subagents;
    } catch (const std::exception &error) {
        // The caller sees the same empty list as for a folder without subagents; only the log
        // tells the two apart.
        appLog(QStringLiteral("Failed to load subagents: ") + failureText(error));
        co_return std::vector<Subagent>{};
    }
}

// Deliberately without a catch: see the header.
QCoro::Task<std::optional<QString>> folderInstructions(std::optional<QString> folder, QString home) {
    if (!folder)
        co_return std::nullopt;
    QCoro::Task<std::vector<InstructionFile>> loading = loadProjectInstructions(*folder, home);
    const std::vector<InstructionFile> files = co_await loading;
    // Without instruction files there is no prompt text at all, so the caller can tell that from a
    // prompt with content.
    if (files.empty())
        co_return std::nullopt;
    co_return projectInstructionsPrompt(*folder, files);
}

// Carries both results of one loader: the rules as loaded, and the paths on disk that their deny
// entries lead to. The second is derived from the first, so they cannot be loaded side by side.
struct FolderRules {
    permissions::AgentCommandRules rules;
    QStringList deniedReadPaths;
};

QCoro::Task<FolderRules> folderCommandRules(std::optional<QString> folder, QString home, QSet<QString> approved) {
    if (!folder)
        co_return FolderRules{};
    FolderRules found;
    try {
        QCoro::Task<permissions::LoadedAgentRules> loading =
            permissions::loadAgentCommandRules(*folder, home, std::move(approved));
        permissions::LoadedAgentRules loaded = co_await loading;
        found.rules = std::move(loaded.rules);
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to load command rules: ") + failureText(error));
        // Without rules there is nothing to look up, so the search for denied paths is skipped as
        // well.
        co_return FolderRules{};
    }
    // Saves a trip to the worker when no rule names a path.
    if (found.rules.denyPaths.empty())
        co_return found;
    // A try of its own: a failure in the search keeps the rules loaded above, where a shared one
    // would discard them.
    try {
        // Looking for what the rules name may walk a folder, so it runs on a worker.
        std::function<QStringList(const StopToken &)> finding = [denied = found.rules.denyPaths, home,
                                                                 project = *folder](const StopToken &) {
            return permissions::deniedReadPaths(denied, home.isEmpty() ? std::nullopt : std::optional(home), project);
        };
        QCoro::Task<QStringList> looking = runStoppable<QStringList>(std::move(finding));
        found.deniedReadPaths = co_await looking;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to find the paths the read rules deny: ") + failureText(error));
    }
    co_return found;
}

QCoro::Task<std::vector<OutputStyle>> folderOutputStyles(std::optional<QString> folder, QString home) {
    try {
        // No early return for a missing folder, unlike the loaders above: the style loader takes
        // the optional itself and is asked in either case.
        QCoro::Task<std::vector<OutputStyle>> loading = loadOutputStyles(std::move(folder), home);
        std::vector<OutputStyle> styles = co_await loading;
        co_return styles;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to load output styles: ") + failureText(error));
        co_return std::vector<OutputStyle>{};
    }
}

}  // namespace

QCoro::Task<runtime::FolderContext> loadFolderContext(std::optional<QString> folder, const GitClient &git,
                                                      SkillFilter enabled, bool withGitSummary,
                                                      QSet<QString> approvedRules) {
    // Read once, so that the loaders work with the same home directory.
    const QString home = homeDirectory();
    // All six start here and run side by side; the instructions are awaited last so that their
    // failure, the only one that escapes, leaves no other loader still running unawaited.
    QCoro::Task<std::optional<runtime::FolderSkills>> skills = folderSkills(folder, std::move(enabled), home);
    QCoro::Task<std::vector<Subagent>> subagents = folderSubagents(folder, home);
    QCoro::Task<FolderRules> rules = folderCommandRules(folder, home, std::move(approvedRules));
    QCoro::Task<std::optional<QString>> gitSummary = folderGitContext(folder, git, withGitSummary);
    QCoro::Task<std::vector<OutputStyle>> styles = folderOutputStyles(folder, home);
    QCoro::Task<std::optional<QString>> instructions = folderInstructions(folder, home);

    runtime::FolderContext context;
    context.skills = co_await skills;
    context.subagents = co_await subagents;
    // Held in a local because its two parts go to different fields of the context.
    FolderRules folderRules = co_await rules;
    context.commandRules = std::move(folderRules.rules);
    context.deniedReadPaths = std::move(folderRules.deniedReadPaths);
    context.gitContext = co_await gitSummary;
    context.outputStyles = co_await styles;
    // A failure to load the instructions is thrown again here, and the context filled so far is
    // dropped with it.
    context.instructions = co_await instructions;
    co_return context;
}

}  // namespace pelto
