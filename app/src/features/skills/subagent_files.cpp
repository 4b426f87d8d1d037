/*
 * Collects subagents from the agents folders of a project and, if there is one, a home. Each
 * folder is scanned into a list sorted by path, then the lists are merged by name with the first
 * one found winning. Problems with files are logged instead of thrown, so one bad file doesn't
 * cost the chat its other subagents.
 */
#include "features/skills/subagent_files.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "features/skills/agent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

std::vector<Subagent> subagentsIn(const QString &folder, const QString &boundary) {
    if (!QFileInfo(folder).isDir())
        return {};
    std::vector<Subagent> agents;
    try {
        for (const QString &path : filesBelow(folder)) {
            if (!path.toLower().endsWith(QLatin1String(".md")))
                continue;
            // A refused or non-UTF-8 file is handled inside the loop and the scan goes on. A
            // FileSystemError ends the scan of this folder, but the agents gathered so far are
            // still returned.
            try {
                Subagent agent = Subagent::parse(readFrontMatterFile(path, boundary), path, withoutMdEnding(path));
                if (agent.isUsable())
                    agents.push_back(std::move(agent));
            } catch (const RefusedFileError &refused) {
                logRefusedFile(refused);
            } catch (const NotUtf8Error &) {
                appLog(QStringLiteral("Skipped ") + path + QStringLiteral(", which isn't UTF-8 text"));
            }
        }
    } catch (const FileSystemError &error) {
        appLog(QStringLiteral("Failed to read subagents in ") + folder + QStringLiteral(": ") + error.message());
    }
    // The order also settles duplicates within one folder: the merge keeps the first of a name, so
    // the smallest path wins.
    std::sort(agents.begin(), agents.end(), [](const Subagent &a, const Subagent &b) { return a.path < b.path; });
    return agents;
}

std::vector<Subagent> loadSubagentsSync(const QString &project, const std::optional<QString> &home) {
    QStringList bases{project};
    if (home)
        bases.append(*home);
    std::vector<Subagent> kept;
    QSet<QString> names;
    for (const QString &base : bases)
        for (Subagent &agent : subagentsIn(base + QStringLiteral("/.claude/agents"), base))
            if (!names.contains(agent.name)) {
                // The name is recorded before the move, which may leave the agent's own name
                // empty.
                names.insert(agent.name);
                kept.push_back(std::move(agent));
            }
    std::sort(kept.begin(), kept.end(), [](const Subagent &a, const Subagent &b) { return a.name < b.name; });
    return kept;
}

QCoro::Task<std::vector<Subagent>> loadSubagents(QString project, std::optional<QString> home) {
    std::function<std::vector<Subagent>(const StopToken &)> work = [project, home](const StopToken &) {
        return loadSubagentsSync(project, home);
    };
    co_return co_await runStoppable<std::vector<Subagent>>(std::move(work));
}

}  // namespace pelto
