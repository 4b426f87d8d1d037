#include "features/git/git_line_changes.h"

#include <QHashFunctions>
#include <span>
#include <vector>

#include "agent/tools/line_ids.h"

namespace pelto {

namespace {

using tools::DiffKey;

std::vector<DiffKey> gitLineKeys(QStringView text) {
    std::vector<DiffKey> keys;
    keys.reserve(size_t(text.count(u'\n') + 1));
    for (const QStringView line : text.split(u'\n'))
        keys.push_back({line, false});
    return keys;
}

// Myers' greedy search over two id lists, x counting the committed lines and k = x - y. Every pass's
// furthest points are kept (2d + 1 of them for pass d) so the walk back can retrace the script; at
// the cap that is about four million integers.
class EditSearch {
public:
    // `cap`: the most edits searched for.
    EditSearch(const std::vector<int> &a, const std::vector<int> &b, int cap) : a_(a), b_(b), cap_(cap) {}

    // Marks the lines on both sides that the shortest script keeps; false past the cap.
    bool match(std::vector<char> &oldKept, std::vector<char> &newKept) {
        const int n = int(a_.size());
        const int m = int(b_.size());
        const int cap = std::min(cap_, n + m);
        std::vector<int> v(size_t(2 * cap + 3), 0);
        int *const diagonal = v.data() + cap + 1;
        int distance = -1;
        for (int d = 0; d <= cap && distance < 0; ++d) {
            for (int k = -d; k <= d; k += 2) {
                int x =
                    k == -d || (k != d && diagonal[k - 1] < diagonal[k + 1]) ? diagonal[k + 1] : diagonal[k - 1] + 1;
                int y = x - k;
                while (x < n && y < m && a_[size_t(x)] == b_[size_t(y)]) {
                    ++x;
                    ++y;
                }
                diagonal[k] = x;
                if (x >= n && y >= m) {
                    distance = d;
                    break;
                }
            }
            passStart_.push_back(trace_.size());
            trace_.insert(trace_.end(), diagonal - d, diagonal + d + 1);
        }
        if (distance < 0)
            return false;
        int x = n;
        int y = m;
        for (int d = distance; d > 0; --d) {
            // Pass d - 1's furthest point on diagonal k, stored for k = -(d - 1) ... d - 1.
            const int *before = trace_.data() + passStart_[size_t(d - 1)] + (d - 1);
            const int k = x - y;
            const bool down = k == -d || (k != d && before[k - 1] < before[k + 1]);
            const int previousK = down ? k + 1 : k - 1;
            const int previousX = before[previousK];
            const int runStart = down ? previousX : previousX + 1;
            while (x > runStart) {
                --x;
                --y;
                oldKept[size_t(x)] = 1;
                newKept[size_t(y)] = 1;
            }
            x = previousX;
            y = previousX - previousK;
        }
        while (x > 0 && y > 0) {
            --x;
            --y;
            oldKept[size_t(x)] = 1;
            newKept[size_t(y)] = 1;
        }
        return true;
    }

private:
    const std::vector<int> &a_;
    const std::vector<int> &b_;
    int cap_;
    std::vector<int> trace_;
    std::vector<size_t> passStart_;
};

// The lines of one side whose text the other side has too, as ids, and where each stands. A line
// without such a partner is removed or added in every shortest script, so the search leaves it out:
// a shortest script of the rest, with those lines added back, is a shortest script of the whole,
// and the search is far shorter whenever the changed lines are mostly new text.
struct PartneredLines {
    std::vector<int> ids;
    std::vector<size_t> at;
};

PartneredLines partnered(const std::vector<int> &ids, const std::vector<int> &otherCounts) {
    PartneredLines lines;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (otherCounts[size_t(ids[i])] > 0) {
            lines.ids.push_back(ids[i]);
            lines.at.push_back(i);
        }
    }
    return lines;
}

void addRegion(GitLineChanges &changes, std::span<const DiffKey> committed, qsizetype oldStart, qsizetype oldEnd,
               qsizetype start, qsizetype end) {
    GitLineHunk hunk{oldStart, oldEnd, start, end, {}};
    hunk.oldLines.reserve(oldEnd - oldStart);
    for (qsizetype i = oldStart; i < oldEnd; ++i)
        hunk.oldLines.append(committed[size_t(i)].text.toString());
    if (start == end)
        changes.deletions.insert(start);
    for (qsizetype line = start; line < end; ++line)
        changes.changedLines.insert(line,
                                    line - start < oldEnd - oldStart ? GitLineChange::modified : GitLineChange::added);
    changes.hunks.append(std::move(hunk));
}

}  // namespace

size_t qHash(const GitLineHunk &hunk, size_t seed) {
    return qHashMulti(seed, hunk.oldStart, hunk.oldEnd, hunk.start, hunk.end, hunk.oldLines);
}

std::optional<qsizetype> GitLineChanges::hunkAt(qsizetype line) const {
    std::optional<qsizetype> touchingDeletion;
    for (qsizetype i = 0; i < hunks.size(); ++i) {
        const GitLineHunk &hunk = hunks[i];
        if (hunk.start < hunk.end) {
            if (hunk.start <= line && line < hunk.end)
                return i;
        } else if (!touchingDeletion && (line == hunk.start || line == hunk.start - 1)) {
            touchingDeletion = i;
        }
    }
    return touchingDeletion;
}

GitLineChanges gitLineChanges(const QString &committed, const QString &current) {
    static const GitLineChanges none;
    if (committed == current)
        return none;
    const std::vector<DiffKey> oldKeys = gitLineKeys(committed);
    const std::vector<DiffKey> newKeys = gitLineKeys(current);
    const size_t shorter = std::min(oldKeys.size(), newKeys.size());
    size_t prefix = 0;
    while (prefix < shorter && oldKeys[prefix] == newKeys[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < shorter - prefix && oldKeys[oldKeys.size() - 1 - suffix] == newKeys[newKeys.size() - 1 - suffix])
        ++suffix;
    const std::span<const DiffKey> oldMiddle = std::span(oldKeys).subspan(prefix, oldKeys.size() - prefix - suffix);
    const std::span<const DiffKey> newMiddle = std::span(newKeys).subspan(prefix, newKeys.size() - prefix - suffix);
    const qsizetype shift = qsizetype(prefix);

    GitLineChanges changes;
    const auto whole = [&] {
        addRegion(changes, oldKeys, shift, shift + qsizetype(oldMiddle.size()), shift,
                  shift + qsizetype(newMiddle.size()));
    };
    if (oldMiddle.empty() || newMiddle.empty()) {
        whole();
        return changes;
    }

    tools::LineIds ids(oldMiddle.size() + newMiddle.size());
    std::vector<int> a;
    std::vector<int> b;
    a.reserve(oldMiddle.size());
    b.reserve(newMiddle.size());
    for (const DiffKey &key : oldMiddle)
        a.push_back(ids.idOf(key));
    for (const DiffKey &key : newMiddle)
        b.push_back(ids.idOf(key));
    std::vector<int> oldCounts(size_t(ids.count()), 0);
    std::vector<int> newCounts(size_t(ids.count()), 0);
    for (const int id : a)
        ++oldCounts[size_t(id)];
    for (const int id : b)
        ++newCounts[size_t(id)];
    const PartneredLines oldPartnered = partnered(a, newCounts);
    const PartneredLines newPartnered = partnered(b, oldCounts);
    // Every left-out line is one edit of every script, so it counts against the cap.
    const int leftOut = int(a.size() - oldPartnered.ids.size() + b.size() - newPartnered.ids.size());
    std::vector<char> oldSearchKept(oldPartnered.ids.size(), 0);
    std::vector<char> newSearchKept(newPartnered.ids.size(), 0);
    if (leftOut > kGitLineChangesEditCap ||
        !EditSearch(oldPartnered.ids, newPartnered.ids, kGitLineChangesEditCap - leftOut)
             .match(oldSearchKept, newSearchKept)) {
        whole();
        return changes;
    }
    std::vector<char> oldKept(a.size(), 0);
    std::vector<char> newKept(b.size(), 0);
    for (size_t k = 0; k < oldSearchKept.size(); ++k)
        oldKept[oldPartnered.at[k]] = oldSearchKept[k];
    for (size_t k = 0; k < newSearchKept.size(); ++k)
        newKept[newPartnered.at[k]] = newSearchKept[k];

    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && oldKept[i] && newKept[j]) {
            ++i;
            ++j;
            continue;
        }
        size_t oldEnd = i;
        while (oldEnd < a.size() && !oldKept[oldEnd])
            ++oldEnd;
        size_t newEnd = j;
        while (newEnd < b.size() && !newKept[newEnd])
            ++newEnd;
        addRegion(changes, oldKeys, shift + qsizetype(i), shift + qsizetype(oldEnd), shift + qsizetype(j),
                  shift + qsizetype(newEnd));
        i = oldEnd;
        j = newEnd;
    }
    return changes;
}

QString revertGitLineHunk(const QString &current, const GitLineHunk &hunk) {
    const QStringList lines = current.split(u'\n');
    QStringList reverted = lines.mid(0, hunk.start);
    reverted.append(hunk.oldLines);
    reverted.append(lines.mid(hunk.end));
    return reverted.join(u'\n');
}

}  // namespace pelto
