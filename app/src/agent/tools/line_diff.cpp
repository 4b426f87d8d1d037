#include "agent/tools/line_diff.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace pelto::tools {

// Found by argument-dependent lookup from QHash<DiffKey, ...>.
size_t qHash(const DiffKey &key, size_t seed = 0) noexcept {
    return ::qHash(key.text, seed) ^ (key.unterminated ? 0x9e3779b9u : 0u);
}

namespace {

// Myers' greedy search for the shortest edit script between two id lists, and the walk back that
// turns it into matching pairs. The walk needs, for every pass d, the furthest points that pass d - 1
// reached (the pass's trace); keeping all of them costs D (D + 1) / 2 integers, megabytes that each
// call would write afresh. Instead the state before every `passesPerCheckpoint`-th pass is kept, and
// the walk recomputes the traces of one stretch of passes at a time from its checkpoint: twice the
// passes, a small fraction of the memory, the same pairs.
class GreedySearch {
public:
    GreedySearch(const std::vector<int> &a, const std::vector<int> &b)
        : a_(a.data()), b_(b.data()), n_(int(a.size())), m_(int(b.size())), cap_(std::min(n_ + m_, diffEditCap)),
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

// The edit distance is at least the number of lines that can have no partner on the other side;
// when even that passes the cap, the search would only run to the cap and give up.
bool surelyPastCap(const std::vector<int> &a, const std::vector<int> &b, int distinct) {
    const qsizetype total = static_cast<qsizetype>(a.size() + b.size());
    if (total <= diffEditCap)
        return false;
    std::vector<int> unpaired(static_cast<size_t>(distinct), 0);
    for (int id : a)
        ++unpaired[static_cast<size_t>(id)];
    qsizetype common = 0;
    for (int id : b) {
        if (unpaired[static_cast<size_t>(id)] > 0) {
            --unpaired[static_cast<size_t>(id)];
            ++common;
        }
    }
    return total - 2 * common > diffEditCap;
}

constexpr qsizetype largestMiddle = std::numeric_limits<int>::max() / 4;

void appendMiddle(std::span<const DiffKey> oldMiddle, std::span<const DiffKey> newMiddle, qsizetype oldBase,
                  qsizetype newBase, std::vector<DiffStep> &steps) {
    const auto wholesale = [&] {
        for (qsizetype i = 0; i < qsizetype(oldMiddle.size()); ++i)
            steps.push_back({DiffOp::removed, oldBase + i});
        for (qsizetype j = 0; j < qsizetype(newMiddle.size()); ++j)
            steps.push_back({DiffOp::added, newBase + j});
    };
    // The search counts lines in int; texts with more lines than that are not diffs anyone reads.
    if (oldMiddle.empty() || newMiddle.empty() || oldMiddle.size() + newMiddle.size() > size_t(largestMiddle)) {
        wholesale();
        return;
    }
    // Ids stand for texts so the search compares integers.
    QHash<DiffKey, int> ids;
    ids.reserve(static_cast<qsizetype>(oldMiddle.size() + newMiddle.size()));
    const auto idsOf = [&ids](std::span<const DiffKey> lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (const DiffKey &line : lines) {
            auto it = ids.constFind(line);
            if (it == ids.constEnd())
                it = ids.insert(line, int(ids.size()));
            out.push_back(*it);
        }
        return out;
    };
    const std::vector<int> a = idsOf(oldMiddle);
    const std::vector<int> b = idsOf(newMiddle);
    std::vector<std::pair<int, int>> pairs;
    if (surelyPastCap(a, b, int(ids.size())) || !GreedySearch(a, b).commonLines(pairs)) {
        wholesale();
        return;
    }
    pairs.emplace_back(int(a.size()), int(b.size()));
    int oldAt = 0;
    int newAt = 0;
    for (const auto &[p, q] : pairs) {
        for (; oldAt < p; ++oldAt)
            steps.push_back({DiffOp::removed, oldBase + oldAt});
        for (; newAt < q; ++newAt)
            steps.push_back({DiffOp::added, newBase + newAt});
        if (p < int(a.size()))
            steps.push_back({DiffOp::same, oldBase + p});
        oldAt = p + 1;
        newAt = q + 1;
    }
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

    std::vector<DiffStep> steps;
    steps.reserve(std::max(oldLines.size(), newLines.size()));
    for (size_t i = 0; i < prefix; ++i)
        steps.push_back({DiffOp::same, qsizetype(i)});
    appendMiddle(oldLines.subspan(prefix, oldLines.size() - prefix - suffix),
                 newLines.subspan(prefix, newLines.size() - prefix - suffix), qsizetype(prefix), qsizetype(prefix),
                 steps);
    for (size_t i = oldLines.size() - suffix; i < oldLines.size(); ++i)
        steps.push_back({DiffOp::same, qsizetype(i)});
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
