/*
 * Loads output styles folder by folder and merges them by name. outputStylesIn turns one folder's
 * Markdown files into styles and logs the files it skips; loadOutputStylesSync calls it for the
 * project, then for the home folder, and that order decides which style wins. loadOutputStyles
 * wraps the same work in a task.
 */
#include "features/skills/output_style_files.h"

#include <QFileInfo>
#include <algorithm>
#include <map>

#include "features/skills/agent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

std::vector<OutputStyle> outputStylesIn(const QString &folder, const QString &boundary) {
    // A folder that doesn't exist is an ordinary case and gives no styles, whereas folderEntries
    // would throw and leave a log line.
    if (!QFileInfo(folder).isDir())
        return {};
    std::vector<OutputStyle> styles;
    try {
        for (const QString &path : folderEntries(folder)) {
            if (!QFileInfo(path).isFile() || !path.toLower().endsWith(QLatin1String(".md")))
                continue;
            // Caught inside the loop, so a refused or non-UTF-8 file costs that one file and the
            // loop goes on.
            try {
                OutputStyle style =
                    OutputStyle::parse(readFrontMatterFile(path, boundary), path, withoutMdEnding(path));
                if (!style.instructions.isEmpty())
                    styles.push_back(std::move(style));
            } catch (const RefusedFileError &refused) {
                logRefusedFile(refused);
            } catch (const NotUtf8Error &) {
                appLog(QStringLiteral("Skipped ") + path + QStringLiteral(", which isn't UTF-8 text"));
            }
        }
    } catch (const FileSystemError &error) {
        appLog(QStringLiteral("Failed to read output styles in ") + folder + QStringLiteral(": ") + error.message());
    }
    return styles;
}

std::vector<OutputStyle> loadOutputStylesSync(const std::optional<QString> &project,
                                              const std::optional<QString> &home) {
    // Keyed by lower-case name, which both finds duplicates and sorts the result. try_emplace
    // keeps the first entry, so a project's "Concise" stays when the home folder has "concise".
    std::map<QString, OutputStyle> byName;
    for (const auto &base : {project, home}) {
        if (!base)
            continue;
        for (OutputStyle &style : outputStylesIn(*base + QStringLiteral("/.claude/output-styles"), *base))
            byName.try_emplace(style.name.toLower(), std::move(style));
    }
    std::vector<OutputStyle> styles;
    for (auto &entry : byName)
        styles.push_back(std::move(entry.second));
    return styles;
}

QCoro::Task<std::vector<OutputStyle>> loadOutputStyles(std::optional<QString> project, std::optional<QString> home) {
    // The lambda holds its own copies of both paths. It ignores its StopToken, so a load that has
    // begun runs to its end.
    std::function<std::vector<OutputStyle>(const StopToken &)> work = [project, home](const StopToken &) {
        return loadOutputStylesSync(project, home);
    };
    co_return co_await runStoppable<std::vector<OutputStyle>>(std::move(work));
}

}  // namespace pelto
