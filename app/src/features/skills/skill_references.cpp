/*
 * Fills a skill's referenced files from a project folder by passing each reference through path
 * checks, a size check and then the read itself. A reference that fails is dropped on its own, so
 * the others still reach the result. Failures of the read are logged, while the checks before it
 * drop a reference silently. The coroutine runs the same synchronous function as stoppable work.
 */
#include "features/skills/skill_references.h"

#include <QFileInfo>

#include "agent/permissions/secret_paths.h"
#include "features/skills/agent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

Skill withReferencedFilesSync(const Skill &skill, const QString &projectFolder) {
    const QStringList references = skill.fileReferences();
    if (references.isEmpty())
        return skill;
    const QString base = projectFolder.endsWith(u'/') ? projectFolder : projectFolder + u'/';
    // The project path is resolved as well, because it is compared with resolved file paths: a
    // project opened through a link would otherwise seem not to contain its own files.
    const QString realProject = canonicalPath(normalizePath(projectFolder));
    std::vector<std::pair<QString, QString>> files;
    for (const QString &reference : references) {
        const QString path = normalizePath(base + reference);
        const QString real = canonicalPath(path);
        // Both spellings are tested, so a link with a harmless name that leads to a secret file is
        // dropped too.
        if (looksSecret(path) || looksSecret(real) || !isInsideFolder(real, realProject))
            continue;
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > largestReferencedFile)
            continue;
        try {
            files.emplace_back(reference, readAgentFile(path, realProject));
        } catch (const RefusedFileError &refused) {
            logRefusedFile(refused);
        } catch (const NotUtf8Error &) {
            appLog(QStringLiteral("Skipped ") + path + QStringLiteral(" for /") + skill.name +
                   QStringLiteral(", which isn't UTF-8 text"));
        } catch (const FileSystemError &error) {
            appLog(QStringLiteral("Couldn't read ") + path + QStringLiteral(" for /") + skill.name +
                   QStringLiteral(": ") + error.reason());
        }
    }
    if (files.empty())
        return skill;
    Skill copy = skill;
    copy.referencedFiles = std::move(files);
    return copy;
}

QCoro::Task<Skill> withReferencedFiles(Skill skill, QString projectFolder) {
    std::function<Skill(const StopToken &)> work = [skill, projectFolder](const StopToken &) {
        return withReferencedFilesSync(skill, projectFolder);
    };
    auto awaited = runStoppable<Skill>(std::move(work));
    co_return co_await awaited;
}

}  // namespace pelto
