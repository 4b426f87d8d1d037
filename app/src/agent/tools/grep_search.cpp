/*
 * Searches files for a grep pattern and gathers the results as entries, per-file counts or paths.
 * searchInParallel() splits the file list into chunks; each chunk runs runGrepJob() with a
 * searcher, and so a compiled pattern, of its own. The searcher reads one file at a time into a
 * buffer it reuses, rules out files without a match cheaply, and splits into lines only those that
 * have one. Each chunk applies the full entry limit by itself, so the merge applies it again over
 * all chunks, in file order.
 */
#include "agent/tools/grep_search.h"

#include "agent/tools/grep_lines.h"
#include "agent/tools/searchable_file.h"

#include <QThread>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"

namespace pelto::tools {

namespace {

// Adds two sizes without overflow, for a b that is not negative: a limit at the largest value,
// meaning no real bound, stays there when 1 is added.
qsizetype addBounded(qsizetype a, qsizetype b) {
    return a > std::numeric_limits<qsizetype>::max() - b ? std::numeric_limits<qsizetype>::max() : a + b;
}

constexpr qsizetype longestShownLine = 300;  // in UTF-16 code units, as text counts its length
constexpr QByteArrayView kEllipsis("\xe2\x80\xa6");

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character of valid UTF-8 that starts at `at`, and its length in bytes.
char32_t decodeAt(const unsigned char *at, qsizetype &length) {
    const unsigned char lead = at[0];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // The lead byte alone decides the length, so the text must be valid UTF-8 with the whole
    // character present; nothing here checks for its end.
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // E2 80 A6 the lead gives 2, and six bits from each following byte make 0x2026.
    char32_t code = lead & (0x3F >> (length - 1));
    for (qsizetype i = 1; i < length; ++i)
        code = (code << 6) | (at[i] & 0x3F);
    return code;
}

// Appends the shown form of a line of valid UTF-8: without blanks at its end (and its start, when
// `trimBothEnds`), cut to 300 characters with "…", never in the middle of a pair, as the line's
// text would be cut.
void appendShownLine(QByteArray &out, QByteArrayView line, bool trimBothEnds) {
    const auto *data = reinterpret_cast<const unsigned char *>(line.data());
    qsizetype start = 0;
    qsizetype end = line.size();
    while (trimBothEnds && start < end) {
        qsizetype length = 1;
        if (!QChar::isSpace(decodeAt(data + start, length)))
            break;
        start += length;
    }
    while (end > start) {
        // Going backwards, the character's first byte has to be found before it can be decoded, so
        // continuation bytes are stepped over first.
        qsizetype lead = end - 1;
        while (lead > start && isContinuation(data[lead]))
            --lead;
        qsizetype length = 1;
        if (!QChar::isSpace(decodeAt(data + lead, length)))
            break;
        end = lead;
    }
    // No more bytes than the cut's length in characters: nothing to cut.
    if (end - start <= longestShownLine) {
        out.append(line.sliced(start, end - start));
        return;
    }
    qsizetype units = 0;
    qsizetype cut = -1;
    for (qsizetype at = start; at < end; ++at) {
        if (isContinuation(data[at]))
            continue;
        // A four-byte character takes two UTF-16 units, a pair. After 299 ASCII characters it
        // would make 301, so the cut falls before it and 299 characters are shown.
        const qsizetype width = data[at] >= 0xF0 ? 2 : 1;
        if (cut < 0 && units + width > longestShownLine)
            cut = at;
        units += width;
    }
    if (units <= longestShownLine) {
        out.append(line.sliced(start, end - start));
        return;
    }
    // More than 300 units means that some character did not fit, so cut has been set by now.
    out.append(line.sliced(start, cut - start));
    out.append(kEllipsis);
}

// Appends the content-mode entries of one file, with context lines and "--" between groups.
class ContentEntries {
public:
    // Holds references and views only: the result, settings, path, text and lines must outlive
    // this object. One object serves one file, because the line numbers it remembers start anew
    // with each.
    ContentEntries(GrepJobResult &result, const GrepSettings &settings, const QByteArray &path, QByteArrayView text,
                   const TextLines &lines)
        : result_(result), settings_(settings), path_(path), text_(text), lines_(lines) {}

    // False when the list is full and nothing was added.
    bool add(qsizetype line, bool match) {
        GrepEntries &entries = result_.results;
        if (entries.size() >= settings_.limit)
            return false;
        // A separator goes before a file's first entry and wherever lines were skipped. The
        // 1-based number of the last line is also the 0-based index of the one after it: with
        // index 4 added, lastAdded_ is 5, so index 5 follows directly and index 6 gets a
        // separator.
        if (settings_.context >= 1 && !entries.isEmpty() && (lastAdded_ < 0 || line > lastAdded_))
            entries.appendSeparator();
        // Indentation is dropped only when lines stand alone; with context or multiline matches it
        // is kept, so neighbouring lines still align.
        const bool trimBoth = settings_.context == 0 && !settings_.options.multiline;
        const qsizetype start = lines_.starts[size_t(line)];
        const char mark = match ? ':' : '-';
        QByteArray &entry = entries.open();
        entry.append(path_);
        entry.append(mark);
        char number[24];
        entry.append(number, std::to_chars(number, number + sizeof number, line + 1).ptr - number);
        entry.append(mark);
        entry.append(' ');
        appendShownLine(entry, text_.sliced(start, lines_.ends[size_t(line)] - start), trimBoth);
        entries.close();
        lastAdded_ = line + 1;
        return true;
    }
    // The first line not yet added from this file.
    qsizetype nextUnadded() const { return lastAdded_ < 0 ? 0 : lastAdded_; }

private:
    GrepJobResult &result_;
    const GrepSettings &settings_;
    const QByteArray &path_;
    QByteArrayView text_;
    const TextLines &lines_;
    qsizetype lastAdded_ = -1;  // the 1-based number of the last line added, -1 before the first
};

// False when the list filled up.
bool addContent(GrepJobResult &result, const GrepSettings &settings, const QByteArray &path, QByteArrayView text,
                const TextLines &lines, const std::vector<qsizetype> &matching) {
    ContentEntries entries(result, settings, path, text, lines);
    const int context = settings.context;
    // Context lines still owed after the last match. A new match sets it back to the full count,
    // so overlapping contexts run together.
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
    // Compiled before the folder is opened: a constructor that throws never runs its destructor,
    // so a descriptor opened earlier would stay open.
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
    // If the folder could not be opened, the descriptor is negative and the absolute path is used
    // instead. The text below is a view of buffer_, valid only until the next file is read.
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
    lines_.assign(text);
    const TextLines &lines = lines_;
    const LineMatches found = settings_.options.multiline ? linesSpanned(*matcher_, text, lines.count())
                                                          : linesWithMatches(*matcher_, text, lines);
    // Lines found in this file before the bound was reached are dropped; entries from earlier
    // files stay in the result.
    if (found.limitReached) {
        result.limitReachedIn = file.relative;
        return Outcome::limitReached;
    }
    if (found.lines.empty())
        return Outcome::searched;
    // Checked only once a further file is known to match, so a list that is exactly full is not
    // reported as truncated. Line output checks the limit for each entry in ContentEntries::add().
    if (settings_.output != GrepOutput::lines && result.results.size() >= settings_.limit) {
        result.truncated = true;
        return Outcome::full;
    }
    const QByteArray path = fileNameBytes(file.relative);
    if (settings_.output == GrepOutput::counts) {
        result.results.append(path + ':' + QByteArray::number(qsizetype(found.lines.size())));
        result.matchingLines += qint64(found.lines.size());
    } else if (settings_.output == GrepOutput::files) {
        result.results.append(path);
    } else if (!addContent(result, settings_, path, text, lines, found.lines)) {
        result.truncated = true;
        return Outcome::full;
    }
    return Outcome::searched;
}

GrepJobResult runGrepJob(const std::vector<FilePair> &files, const GrepSettings &settings, const StopToken &stop) {
    GrepJobResult result;
    GrepFileSearcher searcher(settings);
    for (const FilePair &file : files) {
        // A stop is noticed between files, and what was gathered so far is returned. A file that
        // cannot be read does not end the job.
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
    std::vector<GrepEntryRange> parts;
    parts.reserve(chunks.size());
    for (const GrepJobResult &chunk : chunks) {
        merged.searched += chunk.searched;
        merged.matchingLines += chunk.matchingLines;
        if (chunk.limitReachedIn && !merged.limitReachedIn)
            merged.limitReachedIn = chunk.limitReachedIn;
        // The range points into the chunk's own entries, so the chunks must stay alive until the
        // merge is done.
        parts.push_back({&chunk.results, 0, chunk.results.size(), chunk.truncated});
    }
    mergeGrepRanges(parts, settings, merged);
    return merged;
}

void mergeGrepRanges(const std::vector<GrepEntryRange> &parts, const GrepSettings &settings, GrepJobResult &merged) {
    // At most every entry of every part and a separator between two parts.
    qsizetype entries = 0;
    qsizetype bytes = 0;
    for (const GrepEntryRange &part : parts) {
        entries += part.end - part.first + 1;
        bytes += part.entries->bytesOf(part.first, part.end) + 2;
    }
    // One more than the limit, because a separator can be added just before the last entry that
    // fits.
    merged.results.reserve(std::min(entries, addBounded(settings.limit, 1)), bytes);
    bool pendingSeparator = false;
    for (const GrepEntryRange &part : parts) {
        // Entries are missing after a truncated part, so adding later parts would leave a hole in
        // the middle of the list.
        if (merged.truncated)
            break;
        if (settings.context > 0 && !merged.results.isEmpty())
            pendingSeparator = true;
        const GrepEntries &from = *part.entries;
        qsizetype i = part.first;
        while (i < part.end) {
            // Held back until an entry follows, so the merged list neither ends with a separator
            // nor has two in a row.
            if (from.isSeparator(i)) {
                pendingSeparator = true;
                ++i;
                continue;
            }
            if (merged.results.size() >= settings.limit) {
                merged.truncated = true;
                break;
            }
            if (pendingSeparator)
                merged.results.appendSeparator();
            pendingSeparator = false;
            // The run up to the next separator or the limit goes over in one copy.
            qsizetype runEnd = i + 1;
            // The separator counts as well: with limit 10 and 9 entries held, it makes 10 and room
            // is 0, yet the run still carries one entry.
            const qsizetype room = settings.limit - merged.results.size();
            while (runEnd < part.end && runEnd - i < room && !from.isSeparator(runEnd))
                ++runEnd;
            merged.results.appendRange(from, i, runEnd);
            i = runEnd;
        }
        if (part.truncated)
            merged.truncated = true;
    }
    // The limit may have left out some counted files, so the total is summed again from the
    // entries kept. The last colon is used because a path can hold one too: "a:b.cpp:12" adds 12.
    if (merged.matchingLines > 0) {
        qint64 sum = 0;
        for (qsizetype i = 0; i < merged.results.size(); ++i) {
            const QByteArrayView entry = merged.results.at(i);
            sum += entry.sliced(entry.lastIndexOf(':') + 1).toLongLong();
        }
        merged.matchingLines = sum;
    }
}

QCoro::Task<GrepJobResult> searchInParallel(std::vector<FilePair> files, GrepSettings settings,
                                            std::optional<QFuture<void>> stop, std::chrono::milliseconds timeLimit) {
    // One worker for each full thousand files, up to 8: 3500 files get at most 3, and fewer than
    // 2000 run as a single job.
    const qsizetype workers = std::min<qsizetype>({QThread::idealThreadCount(), 8, qsizetype(files.size()) / 1000});
    if (workers <= 1) {
        std::function<GrepJobResult(const StopToken &)> job =
            [files = std::move(files), settings](const StopToken &token) { return runGrepJob(files, settings, token); };
        QCoro::Task<GrepJobResult> running = runStoppable(std::move(job), stop, timeLimit);
        co_return co_await running;
    }
    // Rounded up so that no files are left over: 3500 files for 3 workers make chunks of 1167,
    // 1167 and 1166.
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
    // Awaited in the order of the chunks, which keeps the results in file order whichever finishes
    // first. A failure does not end the loop: the other tasks are still awaited, and then the
    // first error is thrown.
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
