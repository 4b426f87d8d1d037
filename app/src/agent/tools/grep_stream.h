#pragma once
// The grep of a folder whose file list is still arriving. Git hands its list over in pieces while
// it prints it, and each batch of paths goes to a pool of stoppable workers as soon as it is whole,
// so reading files overlaps with git's listing instead of waiting for its end; the untracked files,
// which git prints only after walking the whole folder, join the same pool when they come. Workers
// take batches from one queue, so a worker slowed down by a busy machine holds up no fixed share of
// the files. Each file's entries are kept apart and put in path order at the end, so the result is
// the one a search of the sorted list in one piece gives: same order, counts and paging. With a
// limit, a file sorting after the point where the entries already found overflow it is not read.

#include <QByteArrayView>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/grep_files.h"
#include "agent/tools/grep_search.h"
#include "agent/tools/search_scope.h"

namespace pelto::tools {

// How many paths a worker takes at once: small enough that the last batches share out evenly and a
// limited search stops near its limit, large enough that the queue costs nothing per file.
inline constexpr qsizetype kGrepBatchPaths = 128;

class StreamingGrep {
public:
    // `settings` must hold a pattern that compiles. `choice` runs on the workers, several at once.
    StreamingGrep(GrepSettings settings, GrepFileChoice choice, std::optional<QFuture<void>> stop,
                  std::chrono::milliseconds timeLimit);
    ~StreamingGrep();
    StreamingGrep(const StreamingGrep &) = delete;
    StreamingGrep &operator=(const StreamingGrep &) = delete;

    // A piece of a NUL-terminated list of relative paths (see GitFileStream); a path may be split
    // between two pieces of the same list. Repeats of the previous tracked path are dropped.
    void addPiece(QByteArrayView piece, bool tracked);
    // Whole relative paths, in plain text order.
    void addPaths(const QStringList &paths);
    // Relative paths of a second listing after git's failed partway: those git had already handed
    // over are left out, so no file is searched twice.
    void addUnlisted(const QStringList &paths);
    bool anyListed() const { return listed_ > 0; }

    // Ends the list, waits for the workers and merges their entries in path order. Throws
    // IsolateStoppedError when a worker was stopped or ran out of time, after all have ended.
    QCoro::Task<GrepFolderResult> finish();

private:
    struct Batch;
    struct Shared;
    struct Splitter;
    void queueBatch(QByteArray paths, qsizetype count, bool ordered);
    void queueNames(const QStringList &paths, bool ordered);
    void queue(Batch batch, qsizetype count, bool ordered);
    void startWorkers();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Splitter> tracked_;
    std::unique_ptr<Splitter> untracked_;
    std::optional<QFuture<void>> stop_;
    std::chrono::milliseconds timeLimit_;
    qsizetype listed_ = 0;
    QByteArray heard_;  // every path git handed over, NUL-terminated, for addUnlisted
    std::vector<QCoro::Task<bool>> workers_;
};

// Greps the project files of the folder `target`: git's list from `stream` as it arrives; without
// a stream, the list `lister` gives; outside a repository, the walk (see listProjectFiles).
QCoro::Task<GrepFolderResult> grepFolder(QString target, GrepSettings settings, GrepFileChoice choice,
                                         GitFileStream stream, GitFileLister lister, std::optional<QFuture<void>> stop,
                                         std::chrono::milliseconds timeLimit);

}  // namespace pelto::tools
