// The unified-diff writer of the line diff: hunks with three lines of context, joined when at most
// six unchanged lines lie between two changes.
#include "agent/tools/line_diff.h"

namespace pelto::tools {

namespace {

constexpr qsizetype contextLines = 3;
// Six unchanged lines are just used up by three lines of context after one change and three before
// the next, so the hunks would touch. With seven, one line stays out and two hunks are written.
constexpr qsizetype joiningGap = 2 * contextLines;

// Collects the output lines, keeping only the first `limit` but counting all of them.
class HunkLines {
public:
    HunkLines(std::optional<qsizetype> limit, qsizetype expectedCharacters) : limit_(limit) {
        text_.reserve(expectedCharacters);
    }

    void add(QChar mark, QStringView text) {
        if (keeps())
            separate().append(mark).append(text);
        // Counted even when the line is dropped, so that `finish` knows how many are missing. It
        // comes last because `keeps` and `separate` need the number of lines before this one.
        ++total_;
    }
    void add(QStringView line) {
        if (keeps())
            separate().append(line);
        ++total_;
    }
    QString finish() {
        // With a limit of 2000 and 2005 lines added, the text ends in "… 5 more lines". Hunk
        // headers and no-newline markers count as lines too.
        if (limit_ && total_ > *limit_)
            text_ += QStringLiteral("\n… %1 more lines").arg(total_ - *limit_);
        return text_;
    }

private:
    bool keeps() const { return !limit_ || total_ < *limit_; }
    // The break goes before every line but the first, so the result doesn't end with one. Asking
    // `total_` rather than `text_` keeps this right even after an empty first line.
    QString &separate() {
        if (total_ > 0)
            text_.append(u'\n');
        return text_;
    }

    std::optional<qsizetype> limit_;
    qsizetype total_ = 0;
    QString text_;
};

}  // namespace

namespace {

// One hunk: steps `start` to `end` (not included) and the lines of each side before it.
struct Hunk {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype oldStart = 0;
    qsizetype oldLength = 0;
    qsizetype newStart = 0;
    qsizetype newLength = 0;
};

// Walks the steps once. Outside hunks only unchanged steps are passed, which advance both line
// counts; each changed step opens a hunk that swallows later changes as long as the gaps are small
// enough.
std::vector<Hunk> hunksOf(const std::vector<DiffStep> &steps) {
    const qsizetype count = qsizetype(steps.size());
    const auto changed = [&steps](qsizetype i) { return steps[size_t(i)].op != DiffOp::same; };
    std::vector<Hunk> hunks;
    qsizetype oldLine = 0;  // old lines before position `at`
    qsizetype newLine = 0;
    qsizetype at = 0;
    while (at < count) {
        if (!changed(at)) {
            ++oldLine;
            ++newLine;
            ++at;
            continue;
        }
        qsizetype changesEnd = at;
        while (true) {
            while (changesEnd < count && changed(changesEnd))
                ++changesEnd;
            qsizetype gapEnd = changesEnd;
            while (gapEnd < count && !changed(gapEnd))
                ++gapEnd;
            // A gap that runs to the end has no change behind it, so it's never joined, however
            // short. `changesEnd` then still stands just after the last change, where the trailing
            // context begins.
            if (gapEnd == count || gapEnd - changesEnd > joiningGap)
                break;
            changesEnd = gapEnd;
        }
        Hunk hunk;
        // This can't reach into the previous hunk: the gap between them is at least seven lines,
        // of which that hunk took three and this one takes three.
        hunk.start = std::max<qsizetype>(0, at - contextLines);
        hunk.end = std::min(count, changesEnd + contextLines);
        // Everything between the last hunk and `at` is unchanged, so both counts step back alike.
        hunk.oldStart = oldLine - (at - hunk.start);
        hunk.newStart = newLine - (at - hunk.start);
        for (qsizetype i = hunk.start; i < hunk.end; ++i) {
            const DiffOp op = steps[size_t(i)].op;
            hunk.oldLength += op != DiffOp::added;
            hunk.newLength += op != DiffOp::removed;
        }
        // The jump to `hunk.end` skips steps the outer loop would have counted, so the counts are
        // carried on from the hunk's own lengths.
        oldLine = hunk.oldStart + hunk.oldLength;
        newLine = hunk.newStart + hunk.newLength;
        at = hunk.end;
        hunks.push_back(hunk);
    }
    return hunks;
}

}  // namespace

// The keys are views into both texts and the steps are positions in the keys, so line text is
// copied only when it's written out. Without changes there are no hunks and the result is empty.
QString unifiedDiff(const QString &oldText, const QString &newText, std::optional<qsizetype> lineLimit) {
    const std::vector<DiffKey> oldKeys = diffKeys(oldText);
    const std::vector<DiffKey> newKeys = diffKeys(newText);
    const std::vector<DiffStep> steps = diffSteps(oldKeys, newKeys);
    const std::vector<Hunk> hunks = hunksOf(steps);
    const auto lineOf = [&](const DiffStep &step) -> const DiffKey & {
        return step.op == DiffOp::added ? newKeys[size_t(step.index)] : oldKeys[size_t(step.index)];
    };

    // Sized once: a text grown by doubling would touch most of its memory twice.
    qsizetype lines = 0;
    qsizetype characters = 0;
    for (const Hunk &hunk : hunks) {
        if (lineLimit && lines >= *lineLimit)
            break;
        // Only an estimate for reserving memory: 48 for a hunk header, 2 per line for mark and
        // break, 30 for a marker line. It stops where the limit will cut.
        characters += 48;
        ++lines;
        for (qsizetype i = hunk.start; i < hunk.end && (!lineLimit || lines < *lineLimit); ++i, ++lines) {
            const DiffKey &line = lineOf(steps[size_t(i)]);
            characters += line.text.size() + 2 + (line.unterminated ? 30 : 0);
        }
    }
    HunkLines out(lineLimit, characters + 32);
    for (const Hunk &hunk : hunks) {
        // The starts count the lines before the hunk, so 1 is added to name its first line. A side
        // without lines names the line before it instead: creating three lines in an empty file
        // gives "@@ -0,0 +1,3 @@".
        out.add(QStringLiteral("@@ -%1,%2 +%3,%4 @@")
                    .arg(hunk.oldStart + (hunk.oldLength ? 1 : 0))
                    .arg(hunk.oldLength)
                    .arg(hunk.newStart + (hunk.newLength ? 1 : 0))
                    .arg(hunk.newLength));
        for (qsizetype i = hunk.start; i < hunk.end; ++i) {
            const DiffStep &step = steps[size_t(i)];
            const DiffKey &line = lineOf(step);
            out.add(step.op == DiffOp::added ? u'+' : step.op == DiffOp::removed ? u'-' : u' ', line.text);
            // The marker belongs to the line directly above it. From "a" to "a" with a break, the
            // output is "-a", the marker, then "+a".
            if (line.unterminated)
                out.add(u"\\ No newline at end of file");
        }
    }
    return out.finish();
}

DiffCounts lineChangeCounts(const QString &oldText, const QString &newText) {
    DiffCounts counts;
    // The steps hold positions only, so the temporary key lists may be gone by the time the loop
    // runs.
    for (const DiffStep &step : diffSteps(diffKeys(oldText), diffKeys(newText))) {
        counts.added += step.op == DiffOp::added;
        counts.removed += step.op == DiffOp::removed;
    }
    return counts;
}

}  // namespace pelto::tools
