/*
 * Counts lines in untracked files and keeps the results between status reads. A caller takes a
 * root's remembered counts out of the cache, passes them to countUntrackedLines as the previous
 * ones and puts the new map back. Only files whose size or time changed are opened again by
 * countFileLines. The counting touches no shared state; the cache has no lock.
 */
#include "features/git/untracked_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/core/file_name_text.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// Drops what is below a microsecond: 2 s and 5,000,999 ns give 2,005,000.
qint64 microseconds(const struct timespec &time) { return qint64(time.tv_sec) * 1000000 + time.tv_nsec / 1000; }

}  // namespace

std::optional<qint64> countFileLines(const QString &file) {
    const QByteArray name = fileNameBytes(file);
    // Not following links and not blocking on open keeps a FIFO or a link to a device from
    // hanging or flooding the count; fstat then checks what was actually opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kUntrackedCountLimit) {
        ::close(fd);
        return std::nullopt;
    }
    // Read in pieces, counting as they come. The file may grow after fstat: reading stops one
    // byte past the limit, which is enough to notice.
    char chunk[64 * 1024];
    qint64 total = 0, feeds = 0;
    char last = '\n';
    bool binary = false;
    while (total <= kUntrackedCountLimit) {
        // Sixteen full chunks of 65,536 bytes make exactly the limit of 1,048,576. The loop then
        // asks for one more byte: none means the file just fits, one means it is too large.
        const size_t want = size_t(std::min<qint64>(sizeof chunk, kUntrackedCountLimit + 1 - total));
        const ssize_t n = ::read(fd, chunk, want);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the read before any data came; nothing is lost by asking again.
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (std::memchr(chunk, '\0', size_t(n))) {
            binary = true;
            break;
        }
        feeds += std::count(chunk, chunk + n, '\n');
        last = chunk[n - 1];
        total += n;
    }
    ::close(fd);
    if (binary || total > kUntrackedCountLimit)
        return std::nullopt;
    if (total == 0)
        return 0;
    // "a\nb" has one feed and an unfinished last line, so 2; "a\nb\n" has two feeds and also gives
    // 2.
    return last == '\n' ? feeds : feeds + 1;
}

UntrackedLineMap countUntrackedLines(const QString &root, const QStringList &paths, const UntrackedLineMap &previous,
                                     const StopToken &stop) {
    UntrackedLineMap counts;
    counts.reserve(paths.size());
    for (const QString &path : paths) {
        // Checked between files only; a count already begun runs to its end, which the size limit
        // keeps short.
        if (stop.stopRequested())
            break;
        const QString file = root + u'/' + path;
        struct stat info {};
        // Unlike stat, lstat describes a link itself, so a link is recorded without a count. A
        // path that has vanished is left out of the result.
        if (::lstat(fileNameBytes(file).constData(), &info) != 0)
            continue;
        // Size and time are taken before the file is read. If it is written to meanwhile, the
        // record keeps the older values and the next call counts it again.
        UntrackedLineRecord record{std::nullopt, microseconds(info.st_mtim), qint64(info.st_size)};
        const auto known = previous.constFind(path);
        // A remembered "not counted" is reused as well, so an unchanged binary file is not opened
        // each time.
        if (known != previous.cend() && known->size == record.size && known->modified == record.modified)
            record.lines = known->lines;
        else if (S_ISREG(info.st_mode))
            record.lines = countFileLines(file);
        counts.insert(path, record);
    }
    return counts;
}

UntrackedLineMap UntrackedLineCache::take(const QString &root) {
    const auto at =
        std::find_if(entries_.begin(), entries_.end(), [&](const auto &entry) { return entry.first == root; });
    if (at == entries_.end())
        return {};
    // Moved out before the entry is erased; until put() is called the root counts as unknown.
    UntrackedLineMap counts = std::move(at->second);
    entries_.erase(at);
    return counts;
}

void UntrackedLineCache::put(const QString &root, UntrackedLineMap counts) {
    // Removing first leaves one entry per root and makes this one the newest, so the loop below
    // drops the root put back longest ago.
    remove(root);
    entries_.emplace_back(root, std::move(counts));
    while (entries_.size() > size_t(kCapacity))
        entries_.pop_front();
}

void UntrackedLineCache::remove(const QString &root) {
    entries_.remove_if([&](const auto &entry) { return entry.first == root; });
}

bool UntrackedLineCache::contains(const QString &root) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto &entry) { return entry.first == root; });
}

UntrackedLineCache &untrackedLineCache() {
    static UntrackedLineCache cache;
    return cache;
}

}  // namespace pelto
