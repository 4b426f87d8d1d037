#pragma once
// Line counts of a repository's untracked files, which git does not count. Counting reads file
// contents, so it runs in a worker and remembers each file's count with its size and modification
// time: a repeated status read only reads files that changed. The memory is kept for the 8
// repositories read last.

#include <QHash>
#include <QString>
#include <QStringList>
#include <list>
#include <optional>
#include <utility>

namespace pelto {

class StopToken;

// Files larger than this are not counted.
inline constexpr qint64 kUntrackedCountLimit = 1 << 20;

struct UntrackedLineRecord {
    std::optional<qint64> lines;  // none: not counted (binary, too large, not a regular file)
    qint64 modified = 0;          // microseconds since the epoch
    qint64 size = 0;
    bool operator==(const UntrackedLineRecord &) const = default;
};
using UntrackedLineMap = QHash<QString, UntrackedLineRecord>;

// The lines of one file: the line feeds, plus one when the last byte is not one; 0 when empty.
// None for a file holding a zero byte, larger than the limit, that is not a regular file (a link,
// a FIFO, a device) or that cannot be read. Never reads more than the limit and one byte.
std::optional<qint64> countFileLines(const QString &file);

// Counts the given paths below `root`, reusing `previous` where a file's size and modification
// time are unchanged. Only the given paths are in the result. Stops early, leaving the rest
// uncounted, when `stop` is requested.
UntrackedLineMap countUntrackedLines(const QString &root, const QStringList &paths, const UntrackedLineMap &previous,
                                     const StopToken &stop);

// The remembered counts by repository root, least recently read first. Used on one thread only.
class UntrackedLineCache {
public:
    static constexpr int kCapacity = 8;

    // Takes the root's entry out (empty when there is none).
    UntrackedLineMap take(const QString &root);
    // Puts the root's entry back as the newest; drops the oldest beyond the capacity.
    void put(const QString &root, UntrackedLineMap counts);
    void remove(const QString &root);
    bool contains(const QString &root) const;

private:
    std::list<std::pair<QString, UntrackedLineMap>> entries_;
};

// The one cache of the app run.
UntrackedLineCache &untrackedLineCache();

}  // namespace pelto
