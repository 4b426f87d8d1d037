/*
 * Resolves the folder, lists it and turns the entries into a JSON answer. A missing path, a file
 * or a FileSystemError becomes an "error" text instead. The ignore test is handed to the listing,
 * which returns entries already marked, and the result is cut to a limit only afterwards.
 */
#include "agent/tools/list_directory.h"

#include <QFileInfo>

#include "agent/tools/search_scope.h"
#include "shared/core/file_system_error.h"

namespace pelto::tools {

QCoro::Task<Json> listFolder(std::optional<QString> path, std::optional<QString> workingFolder,
                             IgnoredNamesIn ignoredIn) {
    const QString folder = resolveSearchFolder(path, workingFolder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        co_return Json{{"error", folder + QStringLiteral(" is a file. Use readFile to read it.")}};
    if (!info.exists())
        co_return Json{{"error", folder + QStringLiteral(" doesn't exist.")}};
    std::vector<FileEntry> entries;
    try {
        // Binds the folder, since the listing passes only names to its ignore test.
        IgnoredNames ignoredOf = [ignoredIn = std::move(ignoredIn), folder](QStringList names) {
            return ignoredIn(folder, std::move(names));
        };
        QCoro::Task<std::vector<FileEntry>> listing = listDirectory(folder, std::move(ignoredOf));
        entries = co_await listing;
    } catch (const FileSystemError &error) {
        const QString reason = error.reason().isEmpty() ? error.message() : error.reason();
        co_return Json{{"error", QStringLiteral("Couldn't list ") + folder + QStringLiteral(": ") + reason}};
    }
    // Only the names are cut: "total" still counts every entry, while "ignored" covers just the
    // names shown, spelled as in "entries" with the slash after folders. "ignored" and "truncated"
    // are left out when they have nothing to report.
    const qsizetype shown = std::min<qsizetype>(clampLimit(kMostResults), qsizetype(entries.size()));
    QStringList names;
    QStringList ignored;
    for (qsizetype i = 0; i < shown; ++i) {
        const FileEntry &entry = entries[size_t(i)];
        const QString name = entry.isDirectory ? entry.name + u'/' : entry.name;
        names.append(name);
        if (entry.ignored)
            ignored.append(name);
    }
    Json result = Json::object();
    result["path"] = folder;
    result["entries"] = names;
    result["total"] = entries.size();
    if (!ignored.isEmpty())
        result["ignored"] = ignored;
    if (shown < qsizetype(entries.size()))
        result["truncated"] = true;
    co_return result;
}

QCoro::Task<Json> listFolderForInput(Json input, std::optional<QString> workingFolder, IgnoredNamesIn ignoredIn) {
    QCoro::Task<Json> listing = listFolder(inputText(input, "path"), std::move(workingFolder), std::move(ignoredIn));
    co_return co_await listing;
}

}  // namespace pelto::tools
