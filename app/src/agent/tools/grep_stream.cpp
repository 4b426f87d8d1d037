#include "agent/tools/grep_stream.h"

#include <QSet>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <mutex>

#include "shared/core/file_name_text.h"

namespace pelto::tools {

// One batch of listed paths: NUL-terminated bytes as git printed them, or paths already held as
// text. `order` numbers the batches of a list that comes in path order; -1 for the others.
struct StreamingGrep::Batch {
    QByteArray raw;
    QStringList paths;
    qsizetype order = -1;
};

namespace {

// Where one file's entries lie in its worker's entries, kept apart until all files are known and
// can be put in order.
struct FileSpan {
    QString relative;
    size_t chunk = 0;
    qsizetype first = 0;
    qsizetype end = 0;
    bool truncated = false;
    qint64 matchingLines = 0;  // counts mode
};

// What one worker found: the entries of its files one after another in chunks of a fixed size,
// each taken once and never moved, so that a search of many matching lines neither allocates for
// every file nor copies what it found as a buffer grows.
struct WorkerOutput {
    static constexpr qsizetype kChunkBytes = 256 * 1024;
    static constexpr qsizetype kChunkEntries = kChunkBytes / 32;

    std::deque<GrepEntries> chunks;
    std::vector<FileSpan> files;
    size_t recorded = 0;  // the files of batches recorded whole; a batch left halfway counts not

    void add(const QString &relative, const GrepJobResult &found) {
        const qsizetype bytes = found.results.bytesOf(0, found.results.size());
        if (chunks.empty() || chunks.back().bytesOf(0, chunks.back().size()) + bytes > kChunkBytes) {
            chunks.emplace_back().reserve(std::max(kChunkEntries, found.results.size()), std::max(kChunkBytes, bytes));
        }
        GrepEntries &chunk = chunks.back();
        const qsizetype first = chunk.size();
        chunk.appendRange(found.results, 0, found.results.size());
        files.push_back({relative, chunks.size() - 1, first, chunk.size(), found.truncated, found.matchingLines});
    }
};

// What the files of one batch gave, for the point past which a limited search need not read.
struct BatchTally {
    bool done = false;
    qsizetype entries = 0;           // the entries of its files, a file's truncation as one more
    qsizetype filesWithEntries = 0;  // files with at least one entry
    std::optional<QString> largest;  // the last of those files in path order
};

constexpr std::chrono::milliseconds kStopCheck{20};

qsizetype addCapped(qsizetype a, qsizetype b) {
    return a > std::numeric_limits<qsizetype>::max() - b ? std::numeric_limits<qsizetype>::max() : a + b;
}

}  // namespace

struct StreamingGrep::Shared {
    Shared(GrepSettings searchSettings, GrepFileChoice fileChoice)
        : settings(std::move(searchSettings)), choice(std::move(fileChoice)) {}

    const GrepSettings settings;
    const GrepFileChoice choice;

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Batch> queue;
    bool closed = false;
    // Set when one match reached the pattern's bound: the search ends there.
    std::atomic_bool halted{false};

    std::list<WorkerOutput> outputs;  // one per worker, each written by its worker alone
    qint64 searched = 0;
    qsizetype secretFilesSkipped = 0;
    qsizetype filesKeptOut = 0;
    std::optional<QString> limitReachedIn;

    // The batches of the ordered list and how far they are done without a gap: once the entries
    // of that done start overflow the limit, the first `limit` entries of the whole search lie in
    // files that sort no later than its last file with entries, and later files need not be read.
    std::vector<BatchTally> ordered;
    size_t orderedDone = 0;
    qsizetype doneEntries = 0;
    qsizetype doneFilesWithEntries = 0;
    std::optional<QString> doneLargest;
    std::optional<QString> cut;

    static QStringList pathsOf(const Batch &batch) {
        if (batch.raw.isEmpty())
            return batch.paths;
        QStringList paths;
        for (const QByteArrayView path : splitBytes(batch.raw, '\0')) {
            if (!path.isEmpty())
                paths.append(fileNameText(path));
        }
        return paths;
    }

    // Waits for a batch; none when the list is over or the search is to stop.
    std::optional<Batch> take(const StopToken &stop, std::optional<QString> &cutNow) {
        std::unique_lock lock(mutex);
        while (queue.empty() && !closed && !halted && !stop.stopRequested())
            ready.wait_for(lock, kStopCheck);
        if (queue.empty() || halted || stop.stopRequested())
            return std::nullopt;
        Batch batch = std::move(queue.front());
        queue.pop_front();
        cutNow = cut;
        return batch;
    }

    WorkerOutput &newOutput() {
        std::lock_guard lock(mutex);
        return outputs.emplace_back();
    }

    void record(const Batch &batch, WorkerOutput &output, const GrepFileSelection &chosen, qint64 searchedInBatch,
                BatchTally tally) {
        std::lock_guard lock(mutex);
        searched += searchedInBatch;
        secretFilesSkipped += chosen.secretFilesSkipped;
        filesKeptOut += chosen.filesKeptOut;
        output.recorded = output.files.size();
        if (batch.order < 0)
            return;
        tally.done = true;
        ordered[size_t(batch.order)] = std::move(tally);
        while (orderedDone < ordered.size() && ordered[orderedDone].done) {
            const BatchTally &next = ordered[orderedDone++];
            doneEntries = addCapped(doneEntries, next.entries);
            doneFilesWithEntries += next.filesWithEntries;
            if (next.largest && (!doneLargest || *doneLargest < *next.largest))
                doneLargest = next.largest;
        }
        const qsizetype separators = settings.context > 0 ? std::max<qsizetype>(doneFilesWithEntries - 1, 0) : 0;
        if (!cut && addCapped(doneEntries, separators) > settings.limit)
            cut = doneLargest;
    }

    void halt(const QString &relative) {
        std::lock_guard lock(mutex);
        if (!limitReachedIn || relative < *limitReachedIn)
            limitReachedIn = relative;
        halted = true;
        ready.notify_all();
    }

    // One worker: batches until the list is over, each selected, then searched file by file.
    bool work(const StopToken &stop) {
        GrepFileSearcher searcher(settings);
        WorkerOutput &output = newOutput();
        // One file's entries as the searcher adds them, emptied for the next file but not freed.
        GrepJobResult own;
        std::optional<QString> cutNow;
        while (std::optional<Batch> batch = take(stop, cutNow)) {
            const GrepFileSelection chosen = choice(pathsOf(*batch));
            BatchTally tally;
            qint64 searchedInBatch = 0;
            for (const FilePair &file : chosen.pairs) {
                if (halted || stop.stopRequested())
                    return false;
                if (cutNow && !(file.relative < *cutNow))
                    continue;
                own.results.clear();
                own.searched = 0;
                own.matchingLines = 0;
                own.truncated = false;
                const GrepFileSearcher::Outcome outcome = searcher.search(file, own);
                searchedInBatch += own.searched;
                if (outcome == GrepFileSearcher::Outcome::limitReached) {
                    halt(file.relative);
                    return false;
                }
                if (own.results.isEmpty())
                    continue;
                tally.entries = addCapped(tally.entries, own.results.size() + (own.truncated ? 1 : 0));
                ++tally.filesWithEntries;
                if (!tally.largest || *tally.largest < file.relative)
                    tally.largest = file.relative;
                output.add(file.relative, own);
            }
            record(*batch, output, chosen, searchedInBatch, std::move(tally));
        }
        return true;
    }
};

// Cuts one list's pieces into batches of whole paths; what follows the last NUL of a piece waits
// for the next.
struct StreamingGrep::Splitter {
    QByteArray partial;
    QByteArray previous;
};

StreamingGrep::StreamingGrep(GrepSettings settings, GrepFileChoice choice, std::optional<QFuture<void>> stop,
                             std::chrono::milliseconds timeLimit)
    : shared_(std::make_shared<Shared>(std::move(settings), std::move(choice))), tracked_(std::make_unique<Splitter>()),
      untracked_(std::make_unique<Splitter>()), stop_(std::move(stop)), timeLimit_(timeLimit) {}

StreamingGrep::~StreamingGrep() {
    // Workers still running (the caller gave up) find the queue closed and end.
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->queue.clear();
    shared_->ready.notify_all();
}

void StreamingGrep::addPiece(QByteArrayView piece, bool tracked) {
    Splitter &splitter = tracked ? *tracked_ : *untracked_;
    QByteArray text = splitter.partial;
    text.append(piece);
    QByteArray batch;
    qsizetype count = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        const void *end = std::memchr(text.constData() + start, '\0', size_t(text.size() - start));
        if (end == nullptr)
            break;
        const qsizetype stop = static_cast<const char *>(end) - text.constData();
        const QByteArrayView path(text.constData() + start, stop - start);
        start = stop + 1;
        // Git repeats a tracked path for each stage of an unmerged file, one after another.
        if (path.isEmpty() || (tracked && path == QByteArrayView(splitter.previous)))
            continue;
        if (tracked)
            splitter.previous = path.toByteArray();
        batch.append(path);
        batch.append('\0');
        heard_.append(path);
        heard_.append('\0');
        if (++count == kGrepBatchPaths) {
            queueBatch(std::move(batch), count, tracked);
            batch.clear();
            count = 0;
        }
    }
    if (count > 0)
        queueBatch(std::move(batch), count, tracked);
    splitter.partial = text.sliced(start);
}

void StreamingGrep::addPaths(const QStringList &paths) { queueNames(paths, true); }

void StreamingGrep::addUnlisted(const QStringList &paths) {
    // Read as the batches read them, so a name that is not UTF-8 is known again in the walk's list.
    QSet<QString> handedOver;
    for (const QByteArrayView path : splitBytes(heard_, '\0')) {
        if (!path.isEmpty())
            handedOver.insert(fileNameText(path));
    }
    QStringList rest;
    for (const QString &path : paths) {
        if (!handedOver.contains(path))
            rest.append(path);
    }
    // Unordered: these paths interleave with the ones already queued.
    queueNames(rest, false);
}

void StreamingGrep::queueBatch(QByteArray paths, qsizetype count, bool ordered) {
    Batch batch;
    batch.raw = std::move(paths);
    queue(std::move(batch), count, ordered);
}

void StreamingGrep::queueNames(const QStringList &paths, bool ordered) {
    for (qsizetype first = 0; first < paths.size(); first += kGrepBatchPaths) {
        Batch batch;
        batch.paths = paths.mid(first, kGrepBatchPaths);
        const qsizetype count = batch.paths.size();
        queue(std::move(batch), count, ordered);
    }
}

void StreamingGrep::queue(Batch batch, qsizetype count, bool ordered) {
    {
        std::lock_guard lock(shared_->mutex);
        if (ordered) {
            batch.order = qsizetype(shared_->ordered.size());
            shared_->ordered.emplace_back();
        }
        shared_->queue.push_back(std::move(batch));
        shared_->ready.notify_one();
    }
    listed_ += count;
    startWorkers();
}

// One worker per 1000 files listed so far, at most 8 and at most one per processor; the first as
// soon as there is anything to search.
void StreamingGrep::startWorkers() {
    const qsizetype most = std::clamp(QThread::idealThreadCount(), 1, 8);
    const qsizetype wanted = std::clamp<qsizetype>(listed_ / 1000, 1, most);
    while (qsizetype(workers_.size()) < wanted) {
        std::function<bool(const StopToken &)> job = [shared = shared_](const StopToken &token) {
            return shared->work(token);
        };
        workers_.push_back(runStoppable(std::move(job), stop_, timeLimit_));
    }
}

QCoro::Task<GrepFolderResult> StreamingGrep::finish() {
    for (Splitter *splitter : {tracked_.get(), untracked_.get()}) {
        if (!splitter->partial.isEmpty())
            addPiece(QByteArrayView("\0", 1), splitter == tracked_.get());
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->ready.notify_all();
    }
    std::exception_ptr firstError;
    for (QCoro::Task<bool> &worker : workers_) {
        try {
            co_await worker;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);

    std::lock_guard lock(shared_->mutex);
    // Every file's entries, put in path order once, at the end.
    std::vector<std::pair<const FileSpan *, const GrepEntries *>> files;
    for (const WorkerOutput &output : shared_->outputs) {
        for (size_t i = 0; i < output.recorded; ++i)
            files.emplace_back(&output.files[i], &output.chunks[output.files[i].chunk]);
    }
    std::sort(files.begin(), files.end(),
              [](const auto &a, const auto &b) { return a.first->relative < b.first->relative; });
    std::vector<GrepEntryRange> parts;
    parts.reserve(files.size());
    GrepFolderResult result;
    for (const auto &[file, entries] : files) {
        parts.push_back({entries, file->first, file->end, file->truncated});
        result.found.matchingLines += file->matchingLines;
    }
    mergeGrepRanges(parts, shared_->settings, result.found);
    result.found.searched = shared_->searched;
    result.found.limitReachedIn = shared_->limitReachedIn;
    result.secretFilesSkipped = shared_->secretFilesSkipped;
    result.filesKeptOut = shared_->filesKeptOut;
    co_return result;
}

namespace {

QCoro::Task<std::optional<QStringList>> withoutGit(QString) { co_return std::nullopt; }

}  // namespace

QCoro::Task<GrepFolderResult> grepFolder(QString target, GrepSettings settings, GrepFileChoice choice,
                                         GitFileStream stream, GitFileLister lister, std::optional<QFuture<void>> stop,
                                         std::chrono::milliseconds timeLimit) {
    auto search = std::make_shared<StreamingGrep>(std::move(settings), std::move(choice), std::move(stop), timeLimit);
    bool listed = false;
    bool walkCut = false;
    if (stream) {
        GitListSink sink = [search](QByteArrayView piece, bool tracked) { search->addPiece(piece, tracked); };
        QCoro::Task<bool> streaming = stream(target, std::move(sink));
        listed = co_await streaming;
    }
    if (!listed) {
        QCoro::Task<ProjectFiles> listing = sortedProjectFiles(
            target, stream || !lister ? GitFileLister(withoutGit) : lister, ExistenceCheck::byCaller);
        const ProjectFiles walked = co_await listing;
        walkCut = walked.cut;
        // Git may have failed partway (its time limit, a run of the untracked walk): the files it
        // had listed are already being searched, and the walk brings the rest.
        if (search->anyListed())
            search->addUnlisted(walked.files);
        else
            search->addPaths(walked.files);
    }
    QCoro::Task<GrepFolderResult> finishing = search->finish();
    GrepFolderResult result = co_await finishing;
    result.walkCut = walkCut;
    co_return result;
}

}  // namespace pelto::tools
