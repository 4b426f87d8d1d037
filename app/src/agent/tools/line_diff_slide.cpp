#include "agent/tools/line_diff_slide.h"

namespace pelto::tools {

namespace {

// The kept lines of both sides pair up in order, so the k-th gap between kept lines of one side
// faces the k-th gap of the other. A run is the changed lines of one gap (none, for most gaps);
// moving a run by one line across a kept line moves it into the next gap, so the facing run of
// the other side is followed along.
class Side {
public:
    Side(std::span<const DiffKey> lines, std::vector<char> &changed) : lines_(lines), changed_(changed) {}

    struct Run {
        qsizetype start = 0;
        qsizetype end = 0;
        bool empty() const { return start == end; }
    };

    // The run of the first gap, before any kept line.
    Run first() const { return {0, extendDown(0)}; }

    // The run of the next or the previous gap; false when there is none.
    bool next(Run &run) const {
        if (run.end >= size())
            return false;
        run.start = run.end + 1;
        run.end = extendDown(run.start);
        return true;
    }
    bool previous(Run &run) const {
        if (run.start == 0)
            return false;
        run.end = run.start - 1;
        run.start = extendUp(run.end);
        return true;
    }

    // Moves a run one line down when its first line equals the kept line after it (then that
    // one is changed and the first is kept), joining the run that follows; false when it cannot.
    bool slideDown(Run &run) {
        if (run.empty() || run.end >= size() || !(lines_[size_t(run.start)] == lines_[size_t(run.end)]))
            return false;
        changed_[size_t(run.start++)] = 0;
        changed_[size_t(run.end++)] = 1;
        run.end = extendDown(run.end);
        return true;
    }
    // The same upwards: the kept line before the run equals its last line.
    bool slideUp(Run &run) {
        if (run.empty() || run.start == 0 || !(lines_[size_t(run.start - 1)] == lines_[size_t(run.end - 1)]))
            return false;
        changed_[size_t(--run.start)] = 1;
        changed_[size_t(--run.end)] = 0;
        run.start = extendUp(run.start);
        return true;
    }

private:
    qsizetype size() const { return qsizetype(lines_.size()); }
    qsizetype extendDown(qsizetype end) const {
        while (end < size() && changed_[size_t(end)])
            ++end;
        return end;
    }
    qsizetype extendUp(qsizetype start) const {
        while (start > 0 && changed_[size_t(start - 1)])
            --start;
        return start;
    }

    std::span<const DiffKey> lines_;
    std::vector<char> &changed_;
};

// Moves the runs of `own`, following the facing runs of `other`, which stay as they are.
void slideRunsOf(Side &own, const Side &other) {
    Side::Run run = own.first();
    Side::Run facing = other.first();
    while (true) {
        if (!run.empty()) {
            // Up as far as it goes, then down as far as it goes, joining runs on the way, until
            // it stops growing; noting the lowest place where it faces changes of the other side.
            qsizetype size = 0;
            qsizetype highestEnd = 0;
            qsizetype lowestFacingEnd = -1;
            do {
                size = run.end - run.start;
                lowestFacingEnd = -1;
                while (own.slideUp(run))
                    other.previous(facing);
                highestEnd = run.end;
                if (!facing.empty())
                    lowestFacingEnd = run.end;
                while (own.slideDown(run)) {
                    other.next(facing);
                    if (!facing.empty())
                        lowestFacingEnd = run.end;
                }
            } while (size != run.end - run.start);
            // Back up to face the other side's changes, when it can; else it stays at the bottom.
            if (run.end != highestEnd && lowestFacingEnd >= 0) {
                while (facing.empty() && own.slideUp(run))
                    other.previous(facing);
            }
        }
        if (!own.next(run) || !other.next(facing))
            return;
    }
}

}  // namespace

void slideChanges(std::span<const DiffKey> oldLines, std::span<const DiffKey> newLines, std::vector<char> &oldChanged,
                  std::vector<char> &newChanged) {
    Side oldSide(oldLines, oldChanged);
    Side newSide(newLines, newChanged);
    slideRunsOf(oldSide, newSide);
    slideRunsOf(newSide, oldSide);
}

}  // namespace pelto::tools
