/*
 * Answers a file search by glob pattern with a JSON result. globForInput parses the call, loads
 * the exclusions and fills in the working folder and git lister; globFiles then lists the
 * project's files, filters, sorts and cuts them to the limit. Bad input, a folder that is not one
 * and a refused pattern come back as an `error` entry.
 */
#include "agent/tools/glob_search.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>

#include "agent/tools/file_tool_error.h"
#include "agent/tools/glob_pattern.h"
#include "shared/core/file_name_text.h"

namespace pelto::tools {

namespace {

qint64 modifiedMilliseconds(const QString &path) {
    struct stat status {};
    // Time 0 puts a file that can't be queried after those with later times instead of failing the
    // search.
    if (::stat(fileNameBytes(path).constData(), &status) != 0)
        return 0;
    // 5 s and 250000000 ns give 5250.
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

QStringList newestFirst(const QStringList &files, const QString &folder) {
    // Times are read once, before sorting: a file modified during the sort could otherwise compare
    // differently from one moment to the next, which std::sort does not allow.
    std::vector<std::pair<qint64, QString>> timed;
    timed.reserve(size_t(files.size()));
    for (const QString &file : files)
        timed.emplace_back(modifiedMilliseconds(pathIn(folder, file)), file);
    std::sort(timed.begin(), timed.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList sorted;
    sorted.reserve(files.size());
    for (auto &[time, file] : timed)
        sorted.append(std::move(file));
    return sorted;
}

}  // namespace

QCoro::Task<QStringList> sortByModified(QStringList files, QString folder) {
    // The lambda captures copies, so the worker thread shares no variables with this coroutine.
    QFuture<QStringList> sorting = QtConcurrent::run([files, folder] { return newestFirst(files, folder); });
    co_return co_await sorting;
}

Result<GlobRequest, QString> globRequestFromInput(const Json &input) {
    using Parsed = Result<GlobRequest, QString>;
    std::optional<QString> pattern = inputText(input, "pattern");
    if (!pattern)
        return Parsed::failure(QStringLiteral("`pattern` is required."));
    GlobRequest request;
    request.pattern = std::move(*pattern);
    request.path = inputText(input, "path");
    const auto sortBy = input.find("sortBy");
    // Any other value, such as "size" or a number, leaves path order in place and is not an error.
    if (sortBy != input.end() && sortBy->is_string() && sortBy->get<QString>() == QLatin1String("modified"))
        request.order = GlobOrder::modified;
    request.limit = limitOf(input);
    return Parsed::success(std::move(request));
}

QCoro::Task<Json> globFiles(GlobRequest request) {
    const QString folder = resolveSearchFolder(request.path, request.workingFolder);
    if (!QFileInfo(folder).isDir())
        co_return Json{{"error", folder + QStringLiteral(" isn't a folder.")}};
    GlobMatcher matcher;
    try {
        // Compiled before the listing, so a bad pattern is refused without walking the folder.
        matcher = globMatcher(request.pattern);
    } catch (const FileToolError &error) {
        co_return Json{{"error", error.message()}};
    }
    QCoro::Task<ProjectFiles> listing = sortedProjectFiles(folder, request.gitFiles);
    const ProjectFiles projectFiles = co_await listing;
    QStringList files;
    qsizetype keptOut = 0;
    for (const QString &file : projectFiles.files) {
        if (!matcher(file))
            continue;
        // Runs after the matcher, so keptOut counts only files the pattern would have found. The
        // matcher takes the relative path, this test the joined one.
        if (request.exclusions && (*request.exclusions)(pathIn(folder, file))) {
            ++keptOut;
            continue;
        }
        files.append(file);
    }
    if (request.order == GlobOrder::modified) {
        QCoro::Task<QStringList> sorting = sortByModified(files, folder);
        files = co_await sorting;
    }
    // Cut only after sorting, so a limited answer by time holds the newest files. With 500 matches
    // and a limit of 100, `files` has 100 entries and `total` says 500.
    const qsizetype shown = std::min<qsizetype>(clampLimit(request.limit), files.size());
    Json result = Json::object();
    result["path"] = folder;
    result["files"] = files.first(shown);
    result["total"] = files.size();
    if (keptOut > 0)
        result["filesKeptOut"] = keptOut;
    if (shown < files.size())
        result["truncated"] = true;
    // Separate from `truncated`: here the listing itself was cut, so `total` may be too low.
    if (projectFiles.cut)
        result["note"] = walkCutNote(QStringLiteral("matched"));
    co_return result;
}

QCoro::Task<Json> globForInput(Json input, std::optional<QString> workingFolder, GitFileLister gitFiles) {
    Result<GlobRequest, QString> parsed = globRequestFromInput(input);
    if (!parsed)
        co_return Json{{"error", parsed.error()}};
    GlobRequest request = std::move(parsed).value();
    QCoro::Task<std::optional<ExclusionTest>> loading = searchExclusions(workingFolder);
    // Must come before the next line, which moves workingFolder away.
    request.exclusions = co_await loading;
    request.workingFolder = std::move(workingFolder);
    request.gitFiles = std::move(gitFiles);
    QCoro::Task<Json> globbing = globFiles(std::move(request));
    co_return co_await globbing;
}

}  // namespace pelto::tools
