/*
 * Tests the line diff behind the gutter marks in three ways: against regions written out by hand,
 * against the hunks git itself reports, and by undoing every region to get the committed text
 * back. Most comparisons go through a reduced form of a hunk that holds only its four line
 * indexes, so that expected values stay short and failures print readably. The random tests use
 * fixed seeds, so a failing round comes back on every run. The last test covers texts on both
 * sides of the edit cap.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "features/git/git_line_changes.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

using namespace pelto;

namespace {

// Every line is closed by a newline, so the diff, which splits at newlines, sees one more empty
// line at the end of both texts. It falls into the common suffix: appending "c" to "a", "b" gives
// the region [2,2) -> [2,3), before that empty line.
QString lines(std::initializer_list<const char *> each) {
    QString text;
    for (const char *line : each)
        text += QString::fromUtf8(line) + u'\n';
    return text;
}

struct Region {
    qsizetype oldStart, oldEnd, start, end;
    bool operator==(const Region &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Region &r) {
    return out << "[" << r.oldStart << "," << r.oldEnd << ") -> [" << r.start << "," << r.end << ")";
}

std::vector<Region> regionsOf(const GitLineChanges &changes) {
    std::vector<Region> regions;
    for (const GitLineHunk &hunk : changes.hunks)
        regions.push_back({hunk.oldStart, hunk.oldEnd, hunk.start, hunk.end});
    return regions;
}

// git's own hunks of the two texts, as regions: "@@ -a,b +c,d @@" covers b lines from line a, or
// with b = 0 the point after line a.
std::vector<Region> gitRegions(const testing_support::TestEnvironment &env, const QString &committed,
                               const QString &current) {
    const QString oldFile = env.writeFile(QStringLiteral("old.txt"), committed.toUtf8());
    const QString newFile = env.writeFile(QStringLiteral("new.txt"), current.toUtf8());
    // Without context lines (-U0), the header ranges cover changed lines only and neighbouring
    // hunks are not merged.
    const QByteArray diff = testing_support::runGit(
        env.root(), {"diff", "--no-index", "-U0", "--diff-algorithm=myers", oldFile, newFile}, {}, true);
    // git leaves a count out when it is 1, hence the optional groups and the fallback to 1 below.
    static const QRegularExpression header(QStringLiteral("^@@ -(\\d+)(?:,(\\d+))? \\+(\\d+)(?:,(\\d+))? @@"),
                                           QRegularExpression::MultilineOption);
    std::vector<Region> regions;
    for (auto it = header.globalMatch(QString::fromUtf8(diff)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype a = m.captured(1).toLongLong(), c = m.captured(3).toLongLong();
        const qsizetype b = m.captured(2).isNull() ? 1 : m.captured(2).toLongLong();
        const qsizetype d = m.captured(4).isNull() ? 1 : m.captured(4).toLongLong();
        // git counts lines from 1, but with a count of 0 it names the line before the gap, which
        // already equals the 0-based index after it. So "@@ -2,2 +1,0 @@" becomes [1,3) -> [1,1).
        const qsizetype oldStart = b == 0 ? a : a - 1;
        const qsizetype start = d == 0 ? c : c - 1;
        regions.push_back({oldStart, oldStart + b, start, start + d});
    }
    return regions;
}

TEST(GitLineChanges, MarksAndRegions) {
    struct Case {
        const char *name;
        QString committed, current;
        std::vector<Region> regions;
        QMap<qsizetype, GitLineChange> changed;
        QSet<qsizetype> deletions;
    };
    using C = GitLineChange;
    // In "two for three", two committed lines face three current ones: the first two count as
    // modified and the surplus third as added. A region without current lines marks no line and
    // only enters its start in the deletions.
    const Case cases[] = {
        {"appended", lines({"a", "b"}), lines({"a", "b", "c"}), {{2, 2, 2, 3}}, {{2, C::added}}, {}},
        {"modified", lines({"a", "b", "c"}), lines({"a", "B", "c"}), {{1, 2, 1, 2}}, {{1, C::modified}}, {}},
        {"removed", lines({"a", "b", "c", "d"}), lines({"a", "d"}), {{1, 3, 1, 1}}, {}, {1}},
        {"two for three",
         lines({"a", "b", "c", "z"}),
         lines({"a", "B", "C", "D", "z"}),
         {{1, 3, 1, 4}},
         {{1, C::modified}, {2, C::modified}, {3, C::added}},
         {}},
        {"carriage return differs",
         QStringLiteral("a\r\nb\n"),
         QStringLiteral("a\nb\n"),
         {{0, 1, 0, 1}},
         {{0, C::modified}},
         {}},
        {"two regions",
         lines({"a", "b", "c", "d", "e"}),
         lines({"x", "b", "c", "e"}),
         {{0, 1, 0, 1}, {3, 4, 3, 3}},
         {{0, C::modified}},
         {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GitLineChanges changes = gitLineChanges(c.committed, c.current);
        EXPECT_EQ(regionsOf(changes), c.regions);
        EXPECT_EQ(changes.changedLines, c.changed);
        EXPECT_EQ(changes.deletions, c.deletions);
        EXPECT_FALSE(changes.isEmpty());
    }
    const GitLineChanges same = gitLineChanges(lines({"a"}), lines({"a"}));
    EXPECT_TRUE(same.isEmpty());
    EXPECT_TRUE(same.hunks.isEmpty());
    const GitLineChanges removed = gitLineChanges(lines({"a", "b", "c", "d"}), lines({"a", "d"}));
    EXPECT_EQ(removed.hunks[0].oldLines, (QStringList{"b", "c"}));
}

TEST(GitLineChanges, HunkAtPrefersARegionWithLinesOverATouchingDeletion) {
    // Lines 1 and 2 removed before "d"; "x" put in place of "f".
    const GitLineChanges changes = gitLineChanges(lines({"a", "b", "c", "d", "e", "f"}), lines({"a", "d", "e", "x"}));
    ASSERT_EQ(regionsOf(changes), (std::vector<Region>{{1, 3, 1, 1}, {5, 6, 3, 4}}));
    EXPECT_EQ(changes.hunkAt(0), 0);
    EXPECT_EQ(changes.hunkAt(1), 0);
    EXPECT_EQ(changes.hunkAt(2), std::nullopt);
    EXPECT_EQ(changes.hunkAt(3), 1);
    // A removal touching a line that a region holds (as regions of another result may lie): the
    // region wins, even listed after it.
    GitLineChanges made;
    made.hunks = {GitLineHunk{4, 5, 2, 2, {"gone"}}, GitLineHunk{6, 7, 2, 3, {"old"}}};
    EXPECT_EQ(made.hunkAt(2), 1);
    EXPECT_EQ(made.hunkAt(1), 0);
    const GitLineChanges both = gitLineChanges(lines({"a", "b", "c", "d", "e"}), lines({"B", "c", "e"}));
    ASSERT_EQ(regionsOf(both), (std::vector<Region>{{0, 2, 0, 1}, {3, 4, 2, 2}}));
    EXPECT_EQ(both.hunkAt(1), 1);
    EXPECT_EQ(both.hunkAt(0), 0);
}

// Without repeated lines and without lines moved, the kept lines are the same in every shortest
// script, so the regions must be git's hunks.
TEST(GitLineChanges, RegionsAreGitsHunksWhereOnlyOneAlignmentExists) {
    testing_support::TestEnvironment env;
    QRandomGenerator random(47);
    // Counts on across all rounds so that no inserted line ever repeats, which the comparison with
    // git relies on.
    int fresh = 0;
    for (int round = 0; round < 25; ++round) {
        const int size = 5 + int(random.bounded(60));
        QStringList committed;
        for (int i = 0; i < size; ++i)
            committed.append(QStringLiteral("line %1").arg(i));
        QStringList current;
        for (const QString &line : committed) {
            // Of ten equally likely rolls, 0 drops the line, 1 puts a new line before it, 2 puts
            // one after it, and the rest keep it as it is.
            const quint32 roll = random.bounded(10);
            if (roll == 0)
                continue;
            if (roll == 1)
                current.append(QStringLiteral("new %1").arg(fresh++));
            current.append(line);
            if (roll == 2)
                current.append(QStringLiteral("new %1").arg(fresh++));
        }
        if (random.bounded(2))
            current.append(QStringLiteral("new %1").arg(fresh++));
        // The final newline matters to git, which treats a last line without one as different from
        // the same line with one. The diff under test splits the newline away and would see no
        // change there.
        const QString before = committed.join(u'\n') + u'\n';
        const QString after = current.join(u'\n') + u'\n';
        SCOPED_TRACE(round);
        EXPECT_EQ(regionsOf(gitLineChanges(before, after)), gitRegions(env, before, after));
    }
}

TEST(GitLineChanges, RevertingEveryRegionLastToFirstGivesTheCommittedText) {
    QRandomGenerator random(2047);
    // So few distinct lines make repeats common, so many alignments are possible and the regions
    // need not match git's. Undoing them must still restore the text. The empty line and the lone
    // carriage return are included as edge cases.
    const QStringList alphabet{"a", "b", "c", "", "}", "\r"};
    for (int round = 0; round < 300; ++round) {
        QStringList committed;
        const int size = int(random.bounded(30));
        for (int i = 0; i < size; ++i)
            committed.append(alphabet[int(random.bounded(alphabet.size()))]);
        QStringList current = committed;
        const int edits = 1 + int(random.bounded(8));
        for (int e = 0; e < edits; ++e) {
            const int at = int(random.bounded(current.size() + 1));
            const quint32 kind = random.bounded(3);
            // Removing and replacing need an existing line, so an empty list always gets an
            // insertion. Only an insertion may use the position past the end; the other two clamp
            // it to the last line.
            if (kind == 0 || current.isEmpty())
                current.insert(at, alphabet[int(random.bounded(alphabet.size()))]);
            else if (kind == 1)
                current.removeAt(std::min(at, int(current.size()) - 1));
            else
                current[std::min(at, int(current.size()) - 1)] = QStringLiteral("x");
        }
        const QString before = committed.join(u'\n');
        QString text = current.join(u'\n');
        const GitLineChanges changes = gitLineChanges(before, text);
        // The hunks hold line indexes of the unreverted text. Undoing one can change the number of
        // lines after it but not before it, so going from last to first keeps the remaining
        // indexes valid.
        for (auto hunk = changes.hunks.crbegin(); hunk != changes.hunks.crend(); ++hunk)
            text = revertGitLineHunk(text, *hunk);
        ASSERT_EQ(text, before) << round;
        // Random edits can cancel out, so an empty result is right exactly when the texts are
        // equal. By now the text variable has been reverted, so the edited text is joined again.
        EXPECT_EQ(changes.isEmpty(), before == current.join(u'\n'));
    }
}

TEST(GitLineChanges, PastTheEditCapTheWholeMiddleIsOneRegion) {
    QStringList committed{"same start"}, current{"same start"};
    for (int i = 0; i < 1200; ++i) {
        committed.append(QStringLiteral("old %1").arg(i));
        committed.append(QStringLiteral("kept %1").arg(i));
        current.append(QStringLiteral("kept %1").arg(i));
        current.append(QStringLiteral("new %1").arg(i));
    }
    committed.append(QStringLiteral("same end"));
    current.append(QStringLiteral("same end"));
    // 1200 removals and 1200 additions: 2400 steps.
    const GitLineChanges changes = gitLineChanges(committed.join(u'\n'), current.join(u'\n'));
    EXPECT_EQ(regionsOf(changes), (std::vector<Region>{{1, 2401, 1, 2401}}));
    // Every line kept but in reverse order: each has a partner, and the search itself passes the cap.
    QStringList forward;
    for (int i = 0; i < 1100; ++i)
        forward.append(QStringLiteral("line %1").arg(i));
    // Two opposite orders of distinct lines share only one line in sequence, so the shortest
    // script takes 1099 removals and 1099 additions, 2198 in all against a cap of 2000.
    QStringList backward(forward.crbegin(), forward.crend());
    EXPECT_EQ(regionsOf(gitLineChanges(forward.join(u'\n'), backward.join(u'\n'))),
              (std::vector<Region>{{0, 1100, 0, 1100}}));
    // Within the cap the same kind of text keeps its lines.
    const GitLineChanges within = gitLineChanges(committed.mid(0, 1001).join(u'\n'), current.mid(0, 1001).join(u'\n'));
    // The 500 pairs left on each side need 1000 edits. One region lies before the first kept line,
    // 499 lie between kept lines, each joining a new line with the next old one, and one follows
    // the last: 501.
    EXPECT_EQ(within.hunks.size(), 501);
}

}  // namespace
