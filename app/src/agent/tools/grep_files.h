#pragma once
// The agent's grep: checks the request (pattern, file type, target), gathers the files to search
// (one named file, or the project's files minus those that do not fit `include` or `type`, secret
// files and files the user keeps from the agent), runs the search in background workers and
// answers with a result map or {"error": sentence}. It never throws.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/glob_pattern.h"
#include "agent/tools/grep_search.h"
#include "agent/tools/search_scope.h"
#include "shared/core/json.h"

namespace pelto::tools {

struct GrepRequest {
    QString pattern;
    std::optional<QString> path;  // the folder or file, absolute or relative to the working folder
    std::optional<QString> include;
    std::optional<QString> type;
    bool ignoreCase = false;
    bool multiline = false;
    GrepOutput output = GrepOutput::lines;
    qint64 context = 0;
    qint64 offset = 0;
    qint64 limit = kDefaultResultLimit;
    std::optional<QString> workingFolder;
    std::optional<ExclusionTest> exclusions;
    GitFileLister gitFiles;
    // Git's list as it arrives; when set, it takes the place of `gitFiles`.
    GitFileStream gitStream;
    std::optional<QFuture<void>> stop;  // the user's stop of the tool call
    std::chrono::milliseconds timeLimit = kStoppableTimeLimit;
    uint32_t matchLimit = GrepPatternOptions().matchLimit;
};

// The type names of `type`, in table order ("c" to "yaml").
QStringList grepTypeNames();
// The file-name globs of a type name (lower case), or none for a name not in the table.
std::optional<QStringList> grepTypeGlobs(const QString &type);

// The files of a folder search and how many were left out as secret or kept from the agent.
struct GrepFileSelection {
    std::vector<FilePair> pairs;
    qsizetype secretFilesSkipped = 0;
    qsizetype filesKeptOut = 0;
};

// `projectFiles` (relative to `target`) that fit `include` and any glob of `typeGlobs` (when given),
// less secret files and those `exclusions` marks. A file left out is counted only when it still
// exists, since the list may name files that are gone (the search passes those over unseen).
GrepFileSelection selectGrepFiles(const QStringList &projectFiles, const QString &target,
                                  const std::optional<GlobMatcher> &include, const std::vector<GlobMatcher> &typeGlobs,
                                  const std::optional<ExclusionTest> &exclusions);

// The files of one batch a folder search reads, and those it leaves out (see selectGrepFiles).
using GrepFileChoice = std::function<GrepFileSelection(const QStringList &relativePaths)>;

// selectGrepFiles with these arguments, as a choice that the search's workers may call at once.
GrepFileChoice grepFileChoice(QString target, std::optional<GlobMatcher> include, std::vector<GlobMatcher> typeGlobs,
                              std::optional<ExclusionTest> exclusions);

struct GrepFolderResult {
    GrepJobResult found;
    qsizetype secretFilesSkipped = 0;
    qsizetype filesKeptOut = 0;
    // The folder is not in a repository and its walk stopped at the cap: files were left unsearched.
    bool walkCut = false;
};

// The request read from a tool call's input, with the fields the call context gives left empty;
// none when "pattern" is missing or empty.
std::optional<GrepRequest> grepRequestFromInput(const Json &input);

QCoro::Task<Json> grepFiles(GrepRequest request);

// The grep tool's call: the input read as above ({"error": "`pattern` is required."} without a
// pattern), the files the user keeps from the agent taken from the read rules of the working
// folder's project and of the user; `stop` is the call's cancellation.
QCoro::Task<Json> grepForInput(Json input, std::optional<QString> workingFolder, GitFileLister gitFiles,
                               std::optional<QFuture<void>> stop, GitFileStream gitStream = {});

}  // namespace pelto::tools
