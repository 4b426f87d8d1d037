#pragma once
// The agent's repository map: an outline of the source files under a folder (each file's path and
// the line numbers and signatures of its declarations) within a character budget, so the model
// sees how an unknown codebase is laid out before it reads files. Secret files and files the user
// keeps from the agent are left out. The reading and ranking run in one background worker that the
// caller's stop and a time limit end. Answers with a result map or {"error": sentence}.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/search_scope.h"
#include "shared/core/json.h"

namespace pelto::tools {

inline constexpr qsizetype kMostMappedFiles = 6000;
inline constexpr qint64 kDefaultMapChars = 12000;
inline constexpr qint64 kLeastMapChars = 1000;
inline constexpr qint64 kMostMapChars = 40000;
// Reading 6000 files of source takes a second or two; a map still running after this waits on a
// disk or a network mount that will not answer in time for the model.
inline constexpr std::chrono::milliseconds kRepoMapTimeLimit{60000};

// How one map is built, apart from its files.
struct RepoMapSettings {
    QStringList focusWords;
    qint64 maxChars = kDefaultMapChars;
    // The canonical folder mapped: a link leading out of it is not read. Empty: no such test.
    QByteArray confinedTo;
    std::optional<QFuture<void>> stop;  // the user's stop of the tool call
    std::chrono::milliseconds timeLimit = kRepoMapTimeLimit;
    // The files the user keeps from the agent, asked again about the real path of a linked file.
    std::optional<ExclusionTest> keptOut;
};

// A call of the tool, with what the call context gives.
struct RepoMapRequest {
    std::optional<QString> path;
    std::optional<QString> include;
    std::optional<QString> focus;
    qint64 maxChars = kDefaultMapChars;
    std::optional<QString> workingFolder;
    std::optional<ExclusionTest> exclusions;
    GitFileLister gitFiles;
    std::optional<QFuture<void>> stop;
    std::chrono::milliseconds timeLimit = kRepoMapTimeLimit;
};

// True when the path's extension is one whose declarations are known.
bool canMapFile(const QString &path);

// The distinct words of at least three identifier characters in `focus`, in order, case kept.
QStringList focusWordsOf(const std::optional<QString> &focus);

// The map of `files` (those with a known extension, the first 6000 of them): "map", "filesRead",
// "filesWithDeclarations", "filesShown" and, when declarations were left out, "truncated".
// {"error": sentence} when the worker was stopped or ran out of time.
QCoro::Task<Json> buildRepoMap(std::vector<FilePair> files, RepoMapSettings settings);

// The whole tool call: "path" (the folder) and the keys of buildRepoMap, or {"error": sentence}
// for a missing folder or a bad include glob.
QCoro::Task<Json> repoMapFiles(RepoMapRequest request);

}  // namespace pelto::tools
