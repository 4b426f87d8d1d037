// The editor gutter's line changes of a 10,000-line file with a tenth of its lines inserted or
// deleted in short scattered runs (about 1,000 edit steps, inside the search's cap), taking turns
// with `git diff --no-index -U0 --diff-algorithm=myers` on the same two files, git's figures
// including its start. Every turn checks that both found a script of the same net change and that
// ours is no longer than git's (which copy of a repeated line goes may differ, and git's search
// may settle for a few steps more).
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "features/git/git_line_changes.h"
#include "support/code_lines.h"
#include "support/paired_runs.h"

namespace {

using namespace bench_support;

constexpr int fileLines = 10000;

struct FilePair {
    QString oldText;
    QString newText;
    QString oldPath;
    QString newPath;
};

const FilePair &filePair() {
    static QTemporaryDir folder;
    static FilePair pair;
    if (!pair.oldPath.isEmpty())
        return pair;
    std::mt19937 random(47);
    QStringList before;
    for (int i = 0; i < fileLines; ++i)
        before << codeLine(random);
    QStringList after;
    int edited = 0;
    for (int i = 0; i < fileLines;) {
        // About one line in twenty-five starts a run of one to four lines inserted or deleted.
        if (random() % 25 == 0 && edited < fileLines / 10) {
            const int run = 1 + int(random() % 4);
            if (random() % 2) {
                for (int k = 0; k < run; ++k)
                    after << QStringLiteral("    inserted(%1);").arg(random());
            } else {
                i += run;
            }
            edited += run;
            continue;
        }
        after << before[i++];
    }
    pair.oldText = before.join(u'\n') + u'\n';
    pair.newText = after.join(u'\n') + u'\n';
    pair.oldPath = folder.filePath(QStringLiteral("old.txt"));
    pair.newPath = folder.filePath(QStringLiteral("new.txt"));
    writeText(pair.oldPath, pair.oldText);
    writeText(pair.newPath, pair.newText);
    return pair;
}

struct Counts {
    qint64 removed = 0;
    qint64 added = 0;
};

Counts countsOf(const pelto::GitLineChanges &changes) {
    Counts counts;
    for (const pelto::GitLineHunk &hunk : changes.hunks) {
        counts.removed += hunk.oldEnd - hunk.oldStart;
        counts.added += hunk.end - hunk.start;
    }
    return counts;
}

Counts countsOf(const QByteArray &gitOutput) {
    static const QRegularExpression header(QStringLiteral("^@@ -\\d+(?:,(\\d+))? \\+\\d+(?:,(\\d+))? @@"),
                                           QRegularExpression::MultilineOption);
    Counts counts;
    for (auto it = header.globalMatch(QString::fromUtf8(gitOutput)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        counts.removed += match.captured(1).isNull() ? 1 : match.captured(1).toLongLong();
        counts.added += match.captured(2).isNull() ? 1 : match.captured(2).toLongLong();
    }
    return counts;
}

void BM_GitLineChangesOverGitDiff(benchmark::State &state) {
    const FilePair &pair = filePair();
    qint64 regions = 0;
    qint64 steps = 0;
    qint64 gitExtra = 0;
    takeTurns(
        state, [&] { return pelto::gitLineChanges(pair.oldText, pair.newText); },
        [&] {
            return runProgram(QStringLiteral("git"),
                              {"diff", "--no-index", "--no-color", "--no-ext-diff", "-U0", "--diff-algorithm=myers",
                               pair.oldPath, pair.newPath},
                              QString(), {}, 1);
        },
        [&](const pelto::GitLineChanges &mine, const Ran &git) -> std::string {
            if (!git.ok)
                return "git diff failed: " + git.err.toStdString();
            const Counts ours = countsOf(mine);
            const Counts theirs = countsOf(git.out);
            regions = mine.hunks.size();
            steps = ours.removed + ours.added;
            // Ours is a shortest script; git's search cuts corners on large inputs, so it may
            // take a few more steps, never fewer, and both must net the same change in length.
            gitExtra = theirs.removed + theirs.added - steps;
            if (ours.removed - ours.added != theirs.removed - theirs.added || gitExtra < 0)
                return "the app removes " + std::to_string(ours.removed) + " and adds " + std::to_string(ours.added) +
                       " lines, git " + std::to_string(theirs.removed) + " and " + std::to_string(theirs.added);
            return {};
        });
    state.counters["regions"] = double(regions);
    state.counters["edit_steps"] = double(steps);
    state.counters["git_extra_steps"] = double(gitExtra);
}

}  // namespace

BENCHMARK(BM_GitLineChangesOverGitDiff)->Unit(benchmark::kMillisecond)->MinTime(3.0);
