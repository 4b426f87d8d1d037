#include "agent/tools/line_diff.h"
#include "agent/tools/line_diff_slide.h"
#include "agent/tools/line_ids.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pelto::tools {

namespace {

// Myers' greedy search for the shortest edit script between two id lists, and the walk back that
// turns it into matching pairs. The walk needs, for every pass d, the furthest points that pass d - 1
// reached (the pass's trace); keeping all of them costs D (D + 1) / 2 integers, megabytes that each
// call would write afresh. Instead the state before every `passesPerCheckpoint`-th pass is kept, and
// the walk recomputes the traces of one stretch of passes at a time from its checkpoint: twice the
// passes, a small fraction of the memory, the same pairs.
class GreedySearch {
public:
    // `cap`: the most edits searched for, at most the lines of both lists together.
    GreedySearch(const std::vector<int> &a, const std::vector<int> &b, int cap)
        : a_(a.data()), b_(b.data()), n_(int(a.size())), m_(int(b.size())), cap_(std::min(n_ + m_, cap)),
          v_(size_t(2 * cap_ + 3), 0) {}

    // The matching pairs (old index, new index) in ascending order; false when the script needs more
    // edits than the cap.
    bool commonLines(std::vector<std::pair<int, int>> &pairs) {
        int distance = -1;
        for (int d = 0; d <= cap_; ++d) {
            if (d > 0 && d % passesPerCheckpoint == 0) {
                checkpointStart_.push_back(checkpoints_.size());
                saveTrace(d, checkpoints_);
            }
            if (runPass(d)) {
                distance = d;
                break;
            }
        }
        if (distance < 0)
            return false;
        walkBack(distance, pairs);
        std::reverse(pairs.begin(), pairs.end());
        return true;
    }

private:
    static constexpr int passesPerCheckpoint = 64;

    int *diagonal() { return v_.data() + cap_ + 1; }

    // Pass d extends the furthest point on every diagonal k = x - y of its parity by one edit and
    // then along matching lines. It reads only what pass d - 1 wrote. True once the end is reached.
    bool runPass(int d) {
        int *const v = diagonal();
        for (int k = -d; k <= d; k += 2) {
            // A step down (x = v[k + 1]) when k = -d or v[k - 1] < v[k + 1], else right; between the
            // ends that is the larger of the two, which needs no branch.
            int x = k == -d ? v[k + 1] : k == d ? v[k - 1] + 1 : std::max(v[k - 1] + 1, v[k + 1]);
            int y = x - k;
            while (x < n_ && y < m_ && a_[x] == b_[y]) {
                ++x;
                ++y;
            }
            v[k] = x;
            if (x >= n_ && y >= m_)
                return true;
        }
        return false;
    }

    // The trace of pass d: what pass d - 1 left on diagonals -(d - 1), -(d - 1) + 2, ..., d - 1.
    void saveTrace(int d, std::vector<int> &out) {
        const int *const v = diagonal();
        for (int k = -(d - 1); k <= d - 1; k += 2)
            out.push_back(v[k]);
    }
    void restoreTrace(int d, const int *trace) {
        int *const v = diagonal();
        for (int k = -(d - 1); k <= d - 1; k += 2)
            v[k] = *trace++;
    }

    // From (n, m) back to (0, 0), one stretch of passes at a time, last stretch first.
    void walkBack(int distance, std::vector<std::pair<int, int>> &pairs) {
        int x = n_;
        int y = m_;
        std::vector<int> traces;
        std::vector<size_t> traceStart;
        for (int first = distance - distance % passesPerCheckpoint; first >= 0; first -= passesPerCheckpoint) {
            const int last = std::min(distance, first + passesPerCheckpoint - 1);
            traces.clear();
            traceStart.clear();
            if (first == 0) {
                std::fill(v_.begin(), v_.end(), 0);
            } else {
                const int *checkpoint = checkpoints_.data() + checkpointStart_[size_t(first / passesPerCheckpoint - 1)];
                restoreTrace(first, checkpoint);
                traces.insert(traces.end(), checkpoint, checkpoint + first);
            }
            traceStart.push_back(0);
            for (int d = first; d < last; ++d) {
                runPass(d);
                traceStart.push_back(traces.size());
                saveTrace(d + 1, traces);
            }
            for (int d = last; d >= std::max(first, 1); --d) {
                const int *const passTrace = traces.data() + traceStart[size_t(d - first)];
                const auto before = [passTrace, d](int k) { return passTrace[(k + d - 1) / 2]; };
                const int k = x - y;
                const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
                const int previousK = down ? k + 1 : k - 1;
                const int previousX = before(previousK);
                // The run of matching lines from the point after the step to (x, y).
                const int runStart = down ? previousX : previousX + 1;
                while (x > runStart) {
                    --x;
                    --y;
                    pairs.emplace_back(x, y);
                }
                x = previousX;
                y = previousX - previousK;
            }
        }
        while (x > 0 && y > 0) {
            --x;
            --y;
            pairs.emplace_back(x, y);
        }
    }

    const int *a_;
    const int *b_;
    int n_;
    int m_;
    int cap_;
    std::vector<int> v_;
    std::vector<int> checkpoints_;
    std::vector<size_t> checkpointStart_;
};

constexpr qsizetype largestMiddle = std::numeric_limits<int>::max() / 4;

// The two middles as ids, with what the search needs to know of them: which lines have a partner
// on the other side at all. A line without one is removed or added in every shortest script, so
// the search leaves it out and only the lines that can match remain; those lists are much shorter
// than the edit distance suggests whenever most changed lines are new text, and the shortest script
// through them, with the left-out lines added back, is a shortest script of the whole.
class PartneredLines {
public:
    PartneredLines(std::span<const DiffKey> oldMiddle, std::span<const DiffKey> newMiddle) {
        LineIds ids(oldMiddle.size() + newMiddle.size());
        std::vector<int> a = idsOf(oldMiddle, ids, oldCounts_);
        std::vector<int> b = idsOf(newMiddle, ids, newCounts_);
        oldCounts_.resize(size_t(ids.count()), 0);
        newCounts_.resize(size_t(ids.count()), 0);
        keep(a, newCounts_, oldIds_, oldLines_);
        keep(b, oldCounts_, newIds_, newLines_);
        for (size_t id = 0; id < oldCounts_.size(); ++id)
            unpaired_ += std::abs(oldCounts_[id] - newCounts_[id]);
    }

    // The lines that can match, as ids, and where each stands in its middle.
    const std::vector<int> &oldIds() const { return oldIds_; }
    const std::vector<int> &newIds() const { return newIds_; }
    int oldLine(int at) const { return oldLines_[size_t(at)]; }
    int newLine(int at) const { return newLines_[size_t(at)]; }
    // A lower bound of the edit distance: the lines that can have no partner, by count.
    int unpairedLines() const { return unpaired_; }
    // The lines the search left out, each one edit of every script.
    int leftOut(int oldSize, int newSize) const {
        return oldSize - int(oldIds_.size()) + newSize - int(newIds_.size());
    }

private:
    static std::vector<int> idsOf(std::span<const DiffKey> lines, LineIds &ids, std::vector<int> &counts) {
        std::vector<int> out;
        out.reserve(lines.size());
        counts.reserve(lines.size());
        for (const DiffKey &line : lines) {
            const int id = ids.idOf(line);
            if (size_t(id) >= counts.size())
                counts.resize(size_t(id) + 1, 0);
            ++counts[size_t(id)];
            out.push_back(id);
        }
        return out;
    }

    static void keep(const std::vector<int> &ids, const std::vector<int> &otherCounts, std::vector<int> &keptIds,
                     std::vector<int> &keptLines) {
        for (size_t i = 0; i < ids.size(); ++i) {
            if (otherCounts[size_t(ids[i])] > 0) {
                keptIds.push_back(ids[i]);
                keptLines.push_back(int(i));
            }
        }
    }

    std::vector<int> oldCounts_;
    std::vector<int> newCounts_;
    std::vector<int> oldIds_;
    std::vector<int> newIds_;
    std::vector<int> oldLines_;
    std::vector<int> newLines_;
    int unpaired_ = 0;
};

// Marks the removed lines of the old middle and the added lines of the new one; false when the
// search passed the cap and every line of both is marked.
bool markMiddle(std::span<const DiffKey> oldMiddle, std::span<const DiffKey> newMiddle, char *oldChanged,
                char *newChanged) {
    const auto wholesale = [&] {
        std::fill(oldChanged, oldChanged + oldMiddle.size(), 1);
        std::fill(newChanged, newChanged + newMiddle.size(), 1);
    };
    if (oldMiddle.empty() || newMiddle.empty()) {
        wholesale();
        return true;
    }
    // The search counts lines in int; texts with more lines than that are not diffs anyone reads.
    if (oldMiddle.size() + newMiddle.size() > size_t(largestMiddle)) {
        wholesale();
        return false;
    }
    const int n = int(oldMiddle.size());
    const int m = int(newMiddle.size());
    const PartneredLines lines(oldMiddle, newMiddle);
    // The cap bounds the edit distance of the whole middle, of which every left-out line is one.
    const int cap = std::min(n + m, diffEditCap);
    const int searchCap = cap - lines.leftOut(n, m);
    std::vector<std::pair<int, int>> pairs;
    if (lines.unpairedLines() > cap || searchCap < 0 ||
        !GreedySearch(lines.oldIds(), lines.newIds(), searchCap).commonLines(pairs)) {
        wholesale();
        return false;
    }
    wholesale();
    for (const auto &[keptOld, keptNew] : pairs) {
        oldChanged[lines.oldLine(keptOld)] = 0;
        newChanged[lines.newLine(keptNew)] = 0;
    }
    return true;
}

}  // namespace

QString label(DiffOp op) {
    switch (op) {
    case DiffOp::same:
        return QStringLiteral("DiffOp.same");
    case DiffOp::removed:
        return QStringLiteral("DiffOp.removed");
    case DiffOp::added:
        return QStringLiteral("DiffOp.added");
    }
    return {};
}

std::vector<DiffStep> diffSteps(std::span<const DiffKey> oldLines, std::span<const DiffKey> newLines) {
    const size_t shorter = std::min(oldLines.size(), newLines.size());
    size_t prefix = 0;
    while (prefix < shorter && oldLines[prefix] == newLines[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < shorter - prefix &&
           oldLines[oldLines.size() - 1 - suffix] == newLines[newLines.size() - 1 - suffix])
        ++suffix;

    std::vector<char> oldChanged(oldLines.size(), 0);
    std::vector<char> newChanged(newLines.size(), 0);
    const bool searched = markMiddle(oldLines.subspan(prefix, oldLines.size() - prefix - suffix),
                                     newLines.subspan(prefix, newLines.size() - prefix - suffix),
                                     oldChanged.data() + prefix, newChanged.data() + prefix);
    // Past the cap the middle stays wholly removed and wholly added, as it is.
    if (searched)
        slideChanges(oldLines, newLines, oldChanged, newChanged);

    std::vector<DiffStep> steps;
    steps.reserve(std::max(oldLines.size(), newLines.size()));
    size_t i = 0;
    size_t j = 0;
    while (i < oldLines.size() || j < newLines.size()) {
        if (i < oldLines.size() && oldChanged[i])
            steps.push_back({DiffOp::removed, qsizetype(i++)});
        else if (j < newLines.size() && newChanged[j])
            steps.push_back({DiffOp::added, qsizetype(j++)});
        else {
            steps.push_back({DiffOp::same, qsizetype(i)});
            ++i;
            ++j;
        }
    }
    return steps;
}

std::vector<DiffLine> diffLines(const QStringList &oldLines, const QStringList &newLines) {
    const auto keysOf = [](const QStringList &lines) {
        std::vector<DiffKey> keys;
        keys.reserve(size_t(lines.size()));
        for (const QString &line : lines)
            keys.push_back({line, false});
        return keys;
    };
    std::vector<DiffLine> diff;
    for (const DiffStep &step : diffSteps(keysOf(oldLines), keysOf(newLines)))
        diff.push_back({step.op, (step.op == DiffOp::added ? newLines : oldLines).at(step.index)});
    return diff;
}

std::vector<DiffKey> diffKeys(QStringView text) {
    std::vector<DiffKey> keys;
    // Sized once: growing by doubling would touch every line's key several times over.
    keys.reserve(size_t(text.count(u'\n') + text.count(u'\r') + 1));
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        keys.push_back({text.sliced(start, i - start), false});
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        keys.push_back({text.sliced(start), true});
    return keys;
}

}  // namespace pelto::tools
