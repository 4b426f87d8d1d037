#pragma once
// The search of grep: a job that reads a list of files and collects their matching lines (with
// context lines), the files that match, or how many lines match in each, up to a number of
// entries; and the run of such jobs in stoppable background workers, several at once for a large
// project, merged back in file order. Files over 1 MiB, binary files and files that are not UTF-8
// are passed over, and so is a link that leads out of the searched folder or to a secret.

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/grep_entries.h"
#include "agent/tools/grep_lines.h"
#include "agent/tools/grep_matcher.h"
#include "agent/tools/search_scope.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::tools {

enum class GrepOutput { lines, files, counts };

inline constexpr int kMostContextLines = 10;
inline constexpr qint64 kLargestSearchedFile = 1024 * 1024;

struct GrepSettings {
    QString pattern;
    GrepPatternOptions options;
    GrepOutput output = GrepOutput::lines;
    int context = 0;      // lines before and after each match, content mode only
    qsizetype limit = 0;  // the most entries, separators included
    // The canonical folder searched, to which the files' relative paths are relative: a link whose
    // target lies outside it is not read. Empty: no such test (a search of one named file).
    QByteArray confinedTo;
    // The files the user keeps from the agent, asked again about the real path of a linked file.
    std::optional<ExclusionTest> keptOut;
};

struct GrepJobResult {
    qint64 matchingLines = 0;  // counts mode: the sum of the per-file counts
    GrepEntries results;
    qint64 searched = 0;  // files read as text
    bool truncated = false;
    // The file in which one match took more work than the pattern's bound allows; the job ends
    // there.
    std::optional<QString> limitReachedIn;
};

// One worker's search of files one at a time, with the pattern compiled once for all of them.
class GrepFileSearcher {
public:
    enum class Outcome {
        unread,        // missing, unreadable, too large, binary, not UTF-8 or a link leading out
        searched,      // read, and its entries (if any) added
        full,          // the list was full before all its entries were added (`truncated` is set)
        limitReached,  // one match took more work than the pattern's bound allows
    };

    // Throws std::invalid_argument when the pattern does not compile (checked before the search).
    explicit GrepFileSearcher(const GrepSettings &settings);
    ~GrepFileSearcher();
    GrepFileSearcher(const GrepFileSearcher &) = delete;
    GrepFileSearcher &operator=(const GrepFileSearcher &) = delete;

    // Reads and searches one file, adding its entries to `result` up to the settings' limit.
    Outcome search(const FilePair &file, GrepJobResult &result);

private:
    const GrepSettings &settings_;
    std::unique_ptr<GrepMatcher> matcher_;
    QByteArray buffer_;  // the file being searched; its memory serves every file of the worker
    TextLines lines_;    // its lines, likewise
    int folder_ = -1;    // the folder searched, held open; -1 for a search of named files
};

// Searches `files` in order on the calling thread; returns early when `stop` is requested. The
// pattern must compile (checked before the search).
GrepJobResult runGrepJob(const std::vector<FilePair> &files, const GrepSettings &settings, const StopToken &stop);

// Results of consecutive parts of one file order merged into one, with "--" between the parts'
// groups when context lines are on (a separator never starts or ends the list), cut at the
// settings' limit; truncated when an entry was left out or a part was truncated.
GrepJobResult mergeGrepResults(const std::vector<GrepJobResult> &parts, const GrepSettings &settings);

// Entries `first` to `end` (not included) of one part's entries.
struct GrepEntryRange {
    const GrepEntries *entries = nullptr;
    qsizetype first = 0;
    qsizetype end = 0;
    bool truncated = false;  // the part left entries out
};

// The entries of the parts put together as mergeGrepResults does, into `merged`, sized once; when
// `merged.matchingLines` is above 0 (counts mode), it is counted again from the entries kept.
void mergeGrepRanges(const std::vector<GrepEntryRange> &parts, const GrepSettings &settings, GrepJobResult &merged);

// One worker per 1000 files, at most 8 and at most one per processor, each stopped after
// `timeLimit` or when `stop` completes (IsolateStoppedError); the results merged in file order.
QCoro::Task<GrepJobResult> searchInParallel(std::vector<FilePair> files, GrepSettings settings,
                                            std::optional<QFuture<void>> stop,
                                            std::chrono::milliseconds timeLimit = kStoppableTimeLimit);

}  // namespace pelto::tools
