// The unified-diff writer of the line diff: hunks with three lines of context, joined when at most
// six unchanged lines lie between two changes.
#include "agent/tools/line_diff.h"

namespace pelto::tools {

namespace {

constexpr qsizetype contextLines = 3;
constexpr qsizetype joiningGap = 2 * contextLines;

// Collects the output lines, keeping only the first `limit` but counting all of them.
class HunkLines {
public:
    explicit HunkLines(std::optional<qsizetype> limit) : limit_(limit) {}

    void add(QChar mark, QStringView text) {
        if (keeps())
            separate().append(mark).append(text);
        ++total_;
    }
    void add(QStringView line) {
        if (keeps())
            separate().append(line);
        ++total_;
    }
    QString finish() {
        if (limit_ && total_ > *limit_)
            text_ += QStringLiteral("\n… %1 more lines").arg(total_ - *limit_);
        return text_;
    }

private:
    bool keeps() const { return !limit_ || total_ < *limit_; }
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

QString unifiedDiff(const QString &oldText, const QString &newText, std::optional<qsizetype> lineLimit) {
    const std::vector<DiffKey> oldKeys = diffKeys(oldText);
    const std::vector<DiffKey> newKeys = diffKeys(newText);
    const std::vector<DiffStep> steps = diffSteps(oldKeys, newKeys);
    const qsizetype count = qsizetype(steps.size());
    const auto changed = [&steps](qsizetype i) { return steps[size_t(i)].op != DiffOp::same; };

    HunkLines out(lineLimit);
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
            if (gapEnd == count || gapEnd - changesEnd > joiningGap)
                break;
            changesEnd = gapEnd;
        }
        const qsizetype start = std::max<qsizetype>(0, at - contextLines);
        const qsizetype end = std::min(count, changesEnd + contextLines);
        // Everything between the last hunk and `at` is unchanged, so both counts step back alike.
        const qsizetype oldStart = oldLine - (at - start);
        const qsizetype newStart = newLine - (at - start);
        qsizetype oldLength = 0;
        qsizetype newLength = 0;
        for (qsizetype i = start; i < end; ++i) {
            const DiffOp op = steps[size_t(i)].op;
            oldLength += op != DiffOp::added;
            newLength += op != DiffOp::removed;
        }
        out.add(QStringLiteral("@@ -%1,%2 +%3,%4 @@")
                    .arg(oldStart + (oldLength ? 1 : 0))
                    .arg(oldLength)
                    .arg(newStart + (newLength ? 1 : 0))
                    .arg(newLength));
        for (qsizetype i = start; i < end; ++i) {
            const DiffStep &step = steps[size_t(i)];
            const DiffKey &line = step.op == DiffOp::added ? newKeys[size_t(step.index)] : oldKeys[size_t(step.index)];
            out.add(step.op == DiffOp::added ? u'+' : step.op == DiffOp::removed ? u'-' : u' ', line.text);
            if (line.unterminated)
                out.add(u"\\ No newline at end of file");
        }
        oldLine = oldStart + oldLength;
        newLine = newStart + newLength;
        at = end;
    }
    return out.finish();
}

DiffCounts lineChangeCounts(const QString &oldText, const QString &newText) {
    DiffCounts counts;
    for (const DiffStep &step : diffSteps(diffKeys(oldText), diffKeys(newText))) {
        counts.added += step.op == DiffOp::added;
        counts.removed += step.op == DiffOp::removed;
    }
    return counts;
}

}  // namespace pelto::tools
