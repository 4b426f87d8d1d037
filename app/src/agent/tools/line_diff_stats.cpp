// The added and removed counts of stored diff texts, remembered per text so that views which ask
// on every rebuild pay once.
#include "agent/tools/line_diff.h"

#include <QHash>
#include <QMutex>
#include <list>

namespace pelto::tools {

namespace {

constexpr qsizetype memoSize = 256;

DiffCounts countDiff(QStringView text) {
    DiffCounts counts;
    // Before the first hunk and after each "diff --git " line come file headers, whose "--- " and
    // "+++ " lines are not changes.
    bool inHeader = true;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        start = end + 1;
        if (line.startsWith(u"diff --git ")) {
            inHeader = true;
        } else if (inHeader) {
            inHeader = !line.startsWith(u"@@");
        } else if (line.startsWith(u'+')) {
            ++counts.added;
        } else if (line.startsWith(u'-')) {
            ++counts.removed;
        }
    }
    return counts;
}

// Entries are recognised by their shared string data, which each entry keeps a reference to: while
// it is referenced nobody can change it in place (a change detaches) or free it (so its address
// cannot come back holding another text).
class DiffStatsMemo {
public:
    DiffCounts counts(const QString &text) {
        QMutexLocker lock(&mutex_);
        const auto found = index_.constFind(text.constData());
        if (found != index_.constEnd() && found.value()->text.isSharedWith(text) &&
            found.value()->text.size() == text.size()) {
            entries_.splice(entries_.end(), entries_, found.value());
            return entries_.back().counts;
        }
        const DiffCounts counted = countDiff(text);
        if (found != index_.constEnd()) {
            entries_.erase(found.value());
            index_.remove(text.constData());
        }
        entries_.push_back({text, counted});
        index_.insert(text.constData(), std::prev(entries_.end()));
        if (qsizetype(entries_.size()) > memoSize) {
            index_.remove(entries_.front().text.constData());
            entries_.pop_front();
        }
        return counted;
    }

private:
    struct Entry {
        QString text;
        DiffCounts counts;
    };
    QMutex mutex_;
    std::list<Entry> entries_;  // least recently used first
    QHash<const QChar *, std::list<Entry>::iterator> index_;
};

// A string without its own allocation (a literal, or raw data the caller owns) can change or go
// away behind a reference, so it is counted afresh each time.
bool hasOwnData(const QString &text) { return text.data_ptr().isMutable(); }

}  // namespace

DiffCounts diffStats(const QString &diffText) {
    static DiffStatsMemo memo;
    if (!hasOwnData(diffText))
        return countDiff(diffText);
    return memo.counts(diffText);
}

}  // namespace pelto::tools
