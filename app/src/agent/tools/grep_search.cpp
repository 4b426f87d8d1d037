#include "agent/tools/grep_search.h"

#include "agent/tools/grep_lines.h"
#include "agent/tools/searchable_file.h"

#include <QThread>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"

namespace pelto::tools {

namespace {

constexpr qsizetype longestShownLine = 300;

// The shown text of a line: cut to 300 characters with "…", never in the middle of a pair.
QString shownLine(QByteArrayView bytes, bool trimBothEnds) {
    QString text = QString::fromUtf8(bytes);
    if (trimBothEnds) {
        text = text.trimmed();
    } else {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1].isSpace())
            --end;
        text.truncate(end);
    }
    if (text.size() > longestShownLine) {
        qsizetype cut = longestShownLine;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text = text.left(cut) + QStringLiteral("…");
    }
    return text;
}

// Appends the content-mode entries of one file, with context lines and "--" between groups.
class ContentEntries {
public:
    ContentEntries(GrepJobResult &result, const GrepSettings &settings, const QString &path, QByteArrayView text,
                   const TextLines &lines)
        : result_(result), settings_(settings), path_(path), text_(text), lines_(lines) {}

    // False when the list is full and nothing was added.
    bool add(qsizetype line, bool match) {
        if (result_.results.size() >= settings_.limit)
            return false;
        if (settings_.context >= 1 && !result_.results.isEmpty() && (lastAdded_ < 0 || line > lastAdded_))
            result_.results.append(QStringLiteral("--"));
        const bool trimBoth = settings_.context == 0 && !settings_.options.multiline;
        const qsizetype start = lines_.starts[size_t(line)];
        const QString shown = shownLine(text_.sliced(start, lines_.ends[size_t(line)] - start), trimBoth);
        const QChar mark = match ? u':' : u'-';
        result_.results.append(path_ + mark + QString::number(line + 1) + mark + u' ' + shown);
        lastAdded_ = line + 1;
        return true;
    }
    // The first line not yet added from this file.
    qsizetype nextUnadded() const { return lastAdded_ < 0 ? 0 : lastAdded_; }

private:
    GrepJobResult &result_;
    const GrepSettings &settings_;
    const QString &path_;
    QByteArrayView text_;
    const TextLines &lines_;
    qsizetype lastAdded_ = -1;  // the 1-based number of the last line added, -1 before the first
};

// False when the list filled up.
bool addContent(GrepJobResult &result, const GrepSettings &settings, const QString &path, QByteArrayView text,
                const TextLines &lines, const std::vector<qsizetype> &matching) {
    ContentEntries entries(result, settings, path, text, lines);
    const int context = settings.context;
    qsizetype pending = 0;
    auto next = matching.begin();
    // Only the lines near a match are visited: a line after the last pending context line and
    // before the next match's context cannot be added.
    qsizetype line = matching.empty() ? lines.count() : std::max<qsizetype>(0, matching.front() - context);
    while (line < lines.count()) {
        const bool match = next != matching.end() && *next == line;
        if (match) {
            for (qsizetype before = std::max(line - context, entries.nextUnadded()); before < line; ++before) {
                if (!entries.add(before, false))
                    return false;
            }
            if (!entries.add(line, true))
                return false;
            pending = context;
            ++next;
        } else if (pending > 0) {
            if (!entries.add(line, false))
                return false;
            --pending;
        }
        ++line;
        if (pending == 0 && next != matching.end())
            line = std::max(line, *next - context);
        else if (pending == 0)
            break;
    }
    return true;
}

}  // namespace

GrepFileSearcher::GrepFileSearcher(const GrepSettings &settings) : settings_(settings) {
    QString message;
    matcher_ = GrepMatcher::compile(settings.pattern, settings.options, &message);
    if (!matcher_)
        throw std::invalid_argument(message.toStdString());
    // Files are opened by their paths relative to the folder searched when it can be held open.
    if (!settings.confinedTo.isEmpty())
        folder_ = ::open(settings.confinedTo.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

GrepFileSearcher::~GrepFileSearcher() {
    if (folder_ >= 0)
        ::close(folder_);
}

GrepFileSearcher::Outcome GrepFileSearcher::search(const FilePair &file, GrepJobResult &result) {
    const ExclusionTest *keptOut = settings_.keptOut ? &*settings_.keptOut : nullptr;
    const bool read = folder_ >= 0 ? readSearchable(folder_, fileNameBytes(file.relative), kLargestSearchedFile,
                                                    settings_.confinedTo, buffer_, keptOut)
                                   : readSearchable(AT_FDCWD, fileNameBytes(file.absolute), kLargestSearchedFile,
                                                    settings_.confinedTo, buffer_, keptOut);
    if (!read)
        return Outcome::unread;
    ++result.searched;
    const QByteArrayView text(buffer_);
    // Most files hold no match: one search of the whole text settles them before any line is
    // split.
    if (!matcher_->mayMatch(text))
        return Outcome::searched;
    GrepMatchSpan first;
    const GrepMatcher::Outcome any = matcher_->find(text, 0, first);
    if (any == GrepMatcher::Outcome::none)
        return Outcome::searched;
    if (any == GrepMatcher::Outcome::limitReached) {
        result.limitReachedIn = file.relative;
        return Outcome::limitReached;
    }
    const TextLines lines(text);
    const LineMatches found = settings_.options.multiline ? linesSpanned(*matcher_, text, lines.count())
                                                          : linesWithMatches(*matcher_, text, lines);
    if (found.limitReached) {
        result.limitReachedIn = file.relative;
        return Outcome::limitReached;
    }
    if (found.lines.empty())
        return Outcome::searched;
    if (settings_.output != GrepOutput::lines && result.results.size() >= settings_.limit) {
        result.truncated = true;
        return Outcome::full;
    }
    if (settings_.output == GrepOutput::counts) {
        result.results.append(file.relative + u':' + QString::number(found.lines.size()));
        result.matchingLines += qint64(found.lines.size());
    } else if (settings_.output == GrepOutput::files) {
        result.results.append(file.relative);
    } else if (!addContent(result, settings_, file.relative, text, lines, found.lines)) {
        result.truncated = true;
        return Outcome::full;
    }
    return Outcome::searched;
}

GrepJobResult runGrepJob(const std::vector<FilePair> &files, const GrepSettings &settings, const StopToken &stop) {
    GrepJobResult result;
    GrepFileSearcher searcher(settings);
    for (const FilePair &file : files) {
        if (stop.stopRequested())
            return result;
        const GrepFileSearcher::Outcome outcome = searcher.search(file, result);
        if (outcome == GrepFileSearcher::Outcome::full || outcome == GrepFileSearcher::Outcome::limitReached)
            return result;
    }
    return result;
}

GrepJobResult mergeGrepResults(const std::vector<GrepJobResult> &chunks, const GrepSettings &settings) {
    GrepJobResult merged;
    for (const GrepJobResult &chunk : chunks) {
        merged.searched += chunk.searched;
        merged.matchingLines += chunk.matchingLines;
        if (chunk.limitReachedIn && !merged.limitReachedIn)
            merged.limitReachedIn = chunk.limitReachedIn;
    }
    bool pendingSeparator = false;
    for (const GrepJobResult &chunk : chunks) {
        if (merged.truncated)
            break;
        if (settings.context > 0 && !merged.results.isEmpty())
            pendingSeparator = true;
        for (const QString &entry : chunk.results) {
            if (entry == QStringLiteral("--")) {
                pendingSeparator = true;
                continue;
            }
            if (merged.results.size() >= settings.limit) {
                merged.truncated = true;
                break;
            }
            if (pendingSeparator)
                merged.results.append(QStringLiteral("--"));
            pendingSeparator = false;
            merged.results.append(entry);
        }
        if (chunk.truncated)
            merged.truncated = true;
    }
    if (merged.matchingLines > 0) {
        qint64 sum = 0;
        for (const QString &entry : merged.results)
            sum += entry.sliced(entry.lastIndexOf(u':') + 1).toLongLong();
        merged.matchingLines = sum;
    }
    return merged;
}

QCoro::Task<GrepJobResult> searchInParallel(std::vector<FilePair> files, GrepSettings settings,
                                            std::optional<QFuture<void>> stop, std::chrono::milliseconds timeLimit) {
    const qsizetype workers = std::min<qsizetype>({QThread::idealThreadCount(), 8, qsizetype(files.size()) / 1000});
    if (workers <= 1) {
        std::function<GrepJobResult(const StopToken &)> job =
            [files = std::move(files), settings](const StopToken &token) { return runGrepJob(files, settings, token); };
        QCoro::Task<GrepJobResult> running = runStoppable(std::move(job), stop, timeLimit);
        co_return co_await running;
    }
    const size_t chunkSize = (files.size() + size_t(workers) - 1) / size_t(workers);
    std::vector<QCoro::Task<GrepJobResult>> running;
    for (size_t first = 0; first < files.size(); first += chunkSize) {
        std::vector<FilePair> chunk(files.begin() + qsizetype(first),
                                    files.begin() + qsizetype(std::min(files.size(), first + chunkSize)));
        std::function<GrepJobResult(const StopToken &)> job =
            [chunk = std::move(chunk), settings](const StopToken &token) { return runGrepJob(chunk, settings, token); };
        running.push_back(runStoppable(std::move(job), stop, timeLimit));
    }
    std::vector<GrepJobResult> chunks;
    std::exception_ptr firstError;
    for (QCoro::Task<GrepJobResult> &task : running) {
        try {
            chunks.push_back(co_await task);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
    co_return mergeGrepResults(chunks, settings);
}

}  // namespace pelto::tools
