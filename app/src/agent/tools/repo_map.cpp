/*
 * Builds a map of the declarations in a folder's source files. repoMapFiles lists the folder,
 * drops files that are unwanted or look secret, and hands pairs of relative and absolute paths to
 * buildRepoMap, which bounds the work and awaits a job on a stoppable worker. A bad folder, a bad
 * pattern or a stopped job comes back as an error object, not as an exception.
 */
#include "agent/tools/repo_map.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "agent/permissions/secret_paths.h"
#include "agent/runtime/agent_tool.h"
#include "agent/tools/declarations.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/glob_pattern.h"
#include "agent/tools/repo_map_job.h"
#include "shared/core/app_log.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::tools {

namespace {}  // namespace

bool canMapFile(const QString &path) { return hasDeclarationPatterns(path); }

QStringList focusWordsOf(const std::optional<QString> &focus) {
    if (!focus)
        return {};
    // Words have at least three characters: "fix loadUser in db" gives "fix" and "loadUser".
    static const QRegularExpression word(QStringLiteral("[A-Za-z_$][\\w$]{2,}"));
    QStringList words;
    for (const QRegularExpressionMatch &found : word.globalMatch(*focus))
        words.append(found.captured());
    words.removeDuplicates();
    return words;
}

QCoro::Task<Json> buildRepoMap(std::vector<FilePair> files, RepoMapSettings settings) {
    std::vector<FilePair> mappable;
    qsizetype mappableCount = 0;
    for (FilePair &pair : files) {
        if (!canMapFile(pair.relative))
            continue;
        // Counting goes on past the limit, so that the result can say files were left out. The
        // first files in the given order are kept.
        if (++mappableCount <= kMostMappedFiles)
            mappable.push_back(std::move(pair));
    }
    // Clamped before it is narrowed to int, so a huge request cannot wrap around.
    RepoMapJob job{std::move(mappable), int(std::clamp(settings.maxChars, kLeastMapChars, kMostMapChars)),
                   settings.focusWords, settings.confinedTo, settings.keptOut};
    // The closure owns the job, so the worker does not depend on locals of this coroutine.
    std::function<RepoMapJobResult(const StopToken &)> work = [job = std::move(job)](const StopToken &stop) {
        return job.run(stop);
    };
    RepoMapJobResult result;
    try {
        QCoro::Task<RepoMapJobResult> running =
            runStoppable<RepoMapJobResult>(std::move(work), settings.stop, settings.timeLimit);
        result = co_await running;
    } catch (const IsolateStoppedError &stopped) {
        // A stop by the caller and a passed time limit arrive as the same exception; only the
        // latter is logged and gets advice on a smaller folder.
        if (!stopped.timedOut())
            co_return runtime::toolError(QStringLiteral("The repository map was stopped."));
        appLog(QStringLiteral("the repository map was stopped after %1 ms").arg(qint64(settings.timeLimit.count())));
        co_return runtime::toolError(QStringLiteral(
            "The repository map took too long and was stopped; outline a smaller folder with `path` or `include`."));
    }
    Json map = Json::object();
    map["map"] = result.map.isEmpty() ? QStringLiteral("No source files with declarations were found.") : result.map;
    map["filesRead"] = result.mapped;
    map["filesWithDeclarations"] = result.withSymbols;
    map["filesShown"] = result.shown;
    if (result.truncated || mappableCount > kMostMappedFiles)
        map["truncated"] = true;
    co_return map;
}

QCoro::Task<Json> repoMapFiles(RepoMapRequest request) {
    const QString folder = resolveSearchFolder(request.path, request.workingFolder);
    if (!QFileInfo(folder).isDir())
        co_return runtime::toolError(folder + QStringLiteral(" isn't a folder."));
    std::optional<GlobMatcher> include;
    if (request.include) {
        try {
            // Compiled before the listing, so a bad pattern is refused without walking the folder.
            include = globMatcher(*request.include);
        } catch (const FileToolError &error) {
            co_return runtime::toolError(error.message());
        }
    }
    QCoro::Task<ProjectFiles> listing = sortedProjectFiles(folder, request.gitFiles);
    const ProjectFiles listed = co_await listing;
    const QStringList &projectFiles = listed.files;
    std::vector<FilePair> pairs;
    for (const QString &relative : projectFiles) {
        // The pattern sees the path relative to the folder, while the checks below need the
        // absolute one.
        if (include && !(*include)(relative))
            continue;
        const QString absolute = pathIn(folder, relative);
        if (looksSecret(absolute) || (request.exclusions && (*request.exclusions)(absolute)))
            continue;
        pairs.push_back({relative, absolute});
    }
    // Filled by position, so the order must follow the fields of RepoMapSettings. The exclusions
    // go along to the job as well.
    RepoMapSettings settings{
        focusWordsOf(request.focus), request.maxChars,  fileNameBytes(canonicalPath(folder)), request.stop,
        request.timeLimit,           request.exclusions};
    QCoro::Task<Json> building = buildRepoMap(std::move(pairs), std::move(settings));
    const Json built = co_await building;
    // An error is passed on as it is, without a path added.
    if (built.contains("error"))
        co_return built;
    Json result = Json::object();
    result["path"] = folder;
    for (const auto &[key, value] : built.items())
        result[key] = value;
    co_return result;
}

}  // namespace pelto::tools
