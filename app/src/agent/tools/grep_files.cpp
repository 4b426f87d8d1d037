/*
 * Turns a grep request into a JSON answer. Input is parsed into a request, the user's read rules
 * are added to it, and the pattern, type, target and globs are checked before any search starts. A
 * folder search is given a file choice that sorts its batches into files to read and files to
 * count as left out, while a single named file goes straight to the workers. Both paths fill the
 * same result, from which the requested page and the counters are reported. Bad requests, stops
 * and time limits come back as error objects.
 */
#include "agent/tools/grep_files.h"

#include <QFileInfo>
#include <QFuture>
#include <array>
#include <sys/stat.h>

#include "agent/permissions/secret_paths.h"
#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/grep_stream.h"
#include "shared/core/app_log.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"

namespace pelto::tools {

namespace {

struct FileType {
    const char *name;
    // The list does not own its elements. The array behind it lives as long as the static table it
    // initialises, so a FileType built elsewhere must not outlive its own list.
    std::initializer_list<const char *> globs;
};

// The row order is also the order in which the error sentence names the types. The array size must
// be changed together with the rows, since a size too large would add rows without a name. `*.h`
// belongs to both c and cpp.
const std::array<FileType, 23> &fileTypes() {
    static const std::array<FileType, 23> types{{
        {"c", {"*.c", "*.h"}},
        {"cpp", {"*.cpp", "*.cc", "*.cxx", "*.hpp", "*.hh", "*.hxx", "*.h"}},
        {"cs", {"*.cs"}},
        {"css", {"*.css", "*.scss", "*.sass", "*.less"}},
        {"dart", {"*.dart"}},
        {"go", {"*.go"}},
        {"html", {"*.html", "*.htm"}},
        {"java", {"*.java"}},
        {"js", {"*.js", "*.jsx", "*.mjs", "*.cjs"}},
        {"json", {"*.json"}},
        {"kotlin", {"*.kt", "*.kts"}},
        {"md", {"*.md", "*.markdown"}},
        {"php", {"*.php"}},
        {"py", {"*.py", "*.pyi"}},
        {"rb", {"*.rb"}},
        {"rust", {"*.rs"}},
        {"sh", {"*.sh", "*.bash", "*.zsh"}},
        {"sql", {"*.sql"}},
        {"swift", {"*.swift"}},
        {"toml", {"*.toml"}},
        {"ts", {"*.ts", "*.tsx", "*.mts", "*.cts"}},
        {"xml", {"*.xml"}},
        {"yaml", {"*.yaml", "*.yml"}},
    }};
    return types;
}

const QString &resultKey(GrepOutput output) {
    static const QString lines = QStringLiteral("matches"), files = QStringLiteral("files"),
                         counts = QStringLiteral("counts");
    return output == GrepOutput::lines ? lines : output == GrepOutput::files ? files : counts;
}

// Only a JSON `true` counts; the text "true" or the number 1 reads as false.
bool isTrue(const Json &input, const char *key) {
    const auto found = input.find(key);
    return found != input.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

QStringList grepTypeNames() {
    QStringList names;
    for (const FileType &type : fileTypes())
        names.append(QString::fromLatin1(type.name));
    return names;
}

// The comparison is exact, so the caller trims and lowers the name first.
std::optional<QStringList> grepTypeGlobs(const QString &type) {
    for (const FileType &fileType : fileTypes()) {
        if (type == QLatin1String(fileType.name)) {
            QStringList globs;
            for (const char *glob : fileType.globs)
                globs.append(QString::fromLatin1(glob));
            return globs;
        }
    }
    return std::nullopt;
}

namespace {

// `lstat` looks at the link itself, so a link whose target is gone still counts as existing.
bool stillExists(const QString &path) {
    struct stat status {};
    return ::lstat(fileNameBytes(path).constData(), &status) == 0;
}

// The order of the tests decides the counters. A file that does not fit `include` or the type is
// dropped uncounted, and one that is both secret and excluded is counted as secret only. The check
// on disk runs just for files left out, so files that are kept cost no `lstat` here.
void selectRange(const QString *first, const QString *end, const QString &target,
                 const std::optional<GlobMatcher> &include, const std::vector<GlobMatcher> &typeGlobs,
                 const std::optional<ExclusionTest> &exclusions, GrepFileSelection &files) {
    for (const QString *file = first; file != end; ++file) {
        const QString &relative = *file;
        if (include && !(*include)(relative))
            continue;
        // One matching type glob is enough, but `include` must match as well when both are given.
        if (!typeGlobs.empty() && std::none_of(typeGlobs.begin(), typeGlobs.end(),
                                               [&relative](const GlobMatcher &glob) { return glob(relative); }))
            continue;
        FilePair pair{relative, pathIn(target, relative)};
        if (looksSecret(pair.absolute)) {
            files.secretFilesSkipped += stillExists(pair.absolute) ? 1 : 0;
            continue;
        }
        if (exclusions && (*exclusions)(pair.absolute)) {
            files.filesKeptOut += stillExists(pair.absolute) ? 1 : 0;
            continue;
        }
        files.pairs.push_back(std::move(pair));
    }
}

}  // namespace

GrepFileSelection selectGrepFiles(const QStringList &projectFiles, const QString &target,
                                  const std::optional<GlobMatcher> &include, const std::vector<GlobMatcher> &typeGlobs,
                                  const std::optional<ExclusionTest> &exclusions) {
    GrepFileSelection files;
    selectRange(projectFiles.constData(), projectFiles.constData() + projectFiles.size(), target, include, typeGlobs,
                exclusions, files);
    return files;
}

GrepFileChoice grepFileChoice(QString target, std::optional<GlobMatcher> include, std::vector<GlobMatcher> typeGlobs,
                              std::optional<ExclusionTest> exclusions) {
    // The arguments are captured by value, so the choice stays valid after the caller's variables
    // are gone. Each call builds its own selection and changes nothing captured, which is what
    // lets several workers call it at once.
    return [target = std::move(target), include = std::move(include), typeGlobs = std::move(typeGlobs),
            exclusions = std::move(exclusions)](const QStringList &relativePaths) {
        return selectGrepFiles(relativePaths, target, include, typeGlobs, exclusions);
    };
}

std::optional<GrepRequest> grepRequestFromInput(const Json &input) {
    if (!input.is_object())
        return std::nullopt;
    const auto pattern = input.find("pattern");
    // The pattern is not trimmed: a pattern of two spaces is a valid search, and only an empty one
    // is refused.
    if (pattern == input.end() || !pattern->is_string() || pattern->get<QString>().isEmpty())
        return std::nullopt;
    GrepRequest request;
    request.pattern = pattern->get<QString>();
    request.path = inputText(input, "path");
    request.include = inputText(input, "include");
    request.type = inputText(input, "type");
    request.ignoreCase = isTrue(input, "ignoreCase");
    request.multiline = isTrue(input, "multiline");
    // A recognised `outputMode` wins over `filesOnly`, which is read only when the mode is
    // missing, not text or unknown. So "count" with `filesOnly` gives counts.
    const auto mode = input.find("outputMode");
    const QString outputMode = mode != input.end() && mode->is_string() ? mode->get<QString>() : QString();
    if (outputMode == QStringLiteral("files") || outputMode == QStringLiteral("files_with_matches"))
        request.output = GrepOutput::files;
    else if (outputMode == QStringLiteral("count"))
        request.output = GrepOutput::counts;
    else
        request.output = isTrue(input, "filesOnly") ? GrepOutput::files : GrepOutput::lines;
    // Context and offset are taken as given, negative or too large; `grepFiles` brings them into
    // range.
    request.context = inputInteger(input, "context", 0);
    request.offset = inputInteger(input, "offset", 0);
    request.limit = limitOf(input);
    return request;
}

// The request is taken by value because the coroutine still reads it after it has been suspended.
QCoro::Task<Json> grepFiles(GrepRequest request) {
    GrepPatternOptions options;
    options.ignoreCase = request.ignoreCase;
    options.multiline = request.multiline;
    options.matchLimit = request.matchLimit;
    QString compileError;
    // Compiled here only to report a bad pattern before any file is touched. The matcher is thrown
    // away, and the settings carry the pattern as text.
    if (!GrepMatcher::compile(request.pattern, options, &compileError))
        co_return runtime::toolError(u'`' + request.pattern + QStringLiteral("` isn't a valid regular expression: ") +
                                     compileError);
    std::optional<QStringList> typeGlobs;
    if (request.type && !request.type->trimmed().isEmpty()) {
        // "PY " is looked up as "py", while the error below quotes the type as it was given.
        typeGlobs = grepTypeGlobs(request.type->trimmed().toLower());
        if (!typeGlobs)
            co_return runtime::toolError(
                u'`' + *request.type + QStringLiteral("` isn't a file type grep knows. Use one of ") +
                grepTypeNames().join(QStringLiteral(", ")) + QStringLiteral(", or `include`."));
    }
    const QString target = resolveSearchFolder(request.path, request.workingFolder);
    const QFileInfo info(target);
    // True for whatever exists and is not a folder.
    const bool oneFile = info.exists() && !info.isDir();
    if (!oneFile && !info.isDir())
        co_return runtime::toolError(target + QStringLiteral(" doesn't exist."));
    std::optional<GlobMatcher> include;
    std::vector<GlobMatcher> typeMatchers;
    // `include` and the type's globs select files of a folder, so they do not hold back a file
    // that was named directly. An unknown type was already refused above, even for a single file.
    if (!oneFile) {
        // `globMatcher` reports a malformed glob by throwing, which is turned into an error result
        // here.
        try {
            if (request.include && !request.include->trimmed().isEmpty())
                include = globMatcher(*request.include);
            for (const QString &glob : typeGlobs.value_or(QStringList()))
                typeMatchers.push_back(globMatcher(glob));
        } catch (const FileToolError &error) {
            co_return runtime::toolError(error.message());
        }
    }

    GrepSettings settings;
    settings.pattern = request.pattern;
    settings.options = options;
    settings.output = request.output;
    // Clamped while still 64 bits wide, so a huge value cannot wrap when it is narrowed to int.
    // Other outputs have no use for context lines.
    settings.context =
        request.output == GrepOutput::lines ? int(std::clamp<qint64>(request.context, 0, kMostContextLines)) : 0;
    const qsizetype skip = std::max<qint64>(request.offset, 0);
    // The search counts from the first result, so the skipped ones must fit under the limit too.
    // With offset 2 and limit 2 it collects up to 4, and `texts(skip)` below shows the last two.
    settings.limit = skip + clampLimit(request.limit);
    if (!oneFile) {
        // Both settings are for folder searches only. The folder is given in canonical form, with
        // its own links resolved. The exclusions go to the search as well as to the file choice,
        // since the choice judges a path as listed and a linked folder can lead to a file the
        // rules keep out.
        settings.confinedTo = fileNameBytes(canonicalPath(target));
        settings.keptOut = request.exclusions;
    }

    GrepFolderResult files;
    // A reference into `files`, so both branches fill the same place. A single-file search leaves
    // the left-out counters at zero and `walkCut` false.
    GrepJobResult &found = files.found;
    try {
        if (oneFile) {
            // The target stands for both the shown and the absolute path, so results for a named
            // file carry its full path.
            QCoro::Task<GrepJobResult> searching = searchInParallel(std::vector<FilePair>{FilePair{target, target}},
                                                                    settings, request.stop, request.timeLimit);
            found = co_await searching;
        } else {
            QCoro::Task<GrepFolderResult> searching =
                grepFolder(target, settings,
                           grepFileChoice(target, std::move(include), std::move(typeMatchers), request.exclusions),
                           request.gitStream, request.gitFiles, request.stop, request.timeLimit);
            files = co_await searching;
        }
    } catch (const IsolateStoppedError &stopped) {
        // The same exception ends a search on the user's stop and on the time limit; only this
        // flag tells them apart.
        if (!stopped.timedOut())
            co_return runtime::toolError(QStringLiteral("The search was stopped."));
        appLog(QStringLiteral("grep for `%1` in %2 was stopped after 20 seconds").arg(request.pattern, target));
        co_return runtime::toolError(QStringLiteral(
            "The search was stopped after 20 seconds without finishing. A pattern with a repeat inside a repeat, "
            "like `(a+)+` or `(.*)*`, can take forever to fail on a long line: simplify the pattern, or search "
            "fewer files with `path`, `include` or `type`."));
    }
    if (found.limitReachedIn) {
        // The bound on one match ends the search at once rather than after the worker's time limit.
        co_return runtime::toolError(
            QStringLiteral("The search was stopped: `%1` took too long to match a line of %2. A pattern with a "
                           "repeat inside a repeat, like `(a+)+` or `(.*)*`, can take forever to fail on a long "
                           "line: simplify the pattern, or search fewer files with `path`, `include` or `type`.")
                .arg(request.pattern, *found.limitReachedIn));
    }
    Json result = Json::object();
    result["path"] = target;
    // An offset past the last result gives an empty list, not an error.
    result[resultKey(request.output).toStdString()] = found.results.texts(skip);
    if (request.output == GrepOutput::counts)
        result["totalMatches"] = found.matchingLines;
    result["filesSearched"] = found.searched;
    if (skip > 0)
        result["offset"] = skip;
    if (files.secretFilesSkipped > 0)
        result["secretFilesSkipped"] = files.secretFilesSkipped;
    if (files.filesKeptOut > 0)
        result["filesKeptOut"] = files.filesKeptOut;
    if (found.truncated)
        result["truncated"] = true;
    if (files.walkCut)
        result["note"] = walkCutNote(QStringLiteral("searched"));
    co_return result;
}

QCoro::Task<Json> grepForInput(Json input, std::optional<QString> workingFolder, GitFileLister gitFiles,
                               std::optional<QFuture<void>> stop, GitFileStream gitStream) {
    std::optional<GrepRequest> parsed = grepRequestFromInput(input);
    if (!parsed)
        co_return runtime::toolError(QStringLiteral("`pattern` is required."));
    GrepRequest request = std::move(*parsed);
    // Awaited before `workingFolder` is moved into the request below, because the rules are looked
    // up from that folder. A call without a pattern has already returned by now and loads no
    // rules.
    QCoro::Task<std::optional<ExclusionTest>> loading = searchExclusions(workingFolder);
    request.exclusions = co_await loading;
    request.workingFolder = std::move(workingFolder);
    request.gitFiles = std::move(gitFiles);
    request.gitStream = std::move(gitStream);
    request.stop = std::move(stop);
    QCoro::Task<Json> searching = grepFiles(std::move(request));
    co_return co_await searching;
}

}  // namespace pelto::tools
