/*
 * Checks partial patches in two ways. Small handwritten diffs pin the exact output text, including
 * the recomputed headers, the hunk indexes and the cases that give none. A last test then makes a
 * real diff in a repository, picks each changed line and each whole hunk in turn, applies the
 * result with git in both directions, and compares the file with a text that expectedText works
 * out without calling partialPatch.
 */
#include "features/git/git_patch.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

using pelto::partialPatch;

namespace {

const QString kHeader = QStringLiteral("diff --git a/f b/f\nindex 1111111..2222222 100644\n--- a/f\n+++ b/f\n");

// Ends with one line feed, as partialPatch's result does, so the expected patches can be compared
// as whole strings.
QString diff(const QStringList &body) { return kHeader + body.join(u'\n') + u'\n'; }

TEST(PartialPatch, OnePickedAdditionInEitherDirection) {
    // Body indexes: header 0, a 1, -b 2, -c 3, +B 4, +C 5, d 6. Picking 4 forward leaves a, b, c,
    // d on the old side and adds B, hence 4 and 5; in reverse the old side is a, C, d and the new
    // side a, B, C, d, hence 3 and 4.
    const QString text = diff({"@@ -1,4 +1,4 @@ heading", " a", "-b", "-c", "+B", "+C", " d"});
    EXPECT_EQ(pelto::diffBodyLines(text).size(), 7);
    // Staging: unpicked removals stay as context, unpicked additions go.
    EXPECT_EQ(partialPatch(text, {4}, false), diff({"@@ -1,4 +1,5 @@ heading", " a", " b", " c", "+B", " d"}));
    // Unstaging or discarding: unpicked additions stay as context, unpicked removals go.
    EXPECT_EQ(partialPatch(text, {4}, true), diff({"@@ -1,3 +1,4 @@ heading", " a", "+B", " C", " d"}));
    // Picking only the header or context picks no change.
    EXPECT_EQ(partialPatch(text, {0, 1, 6}, false), std::nullopt);
    EXPECT_EQ(partialPatch(kHeader, {0}, false), std::nullopt);
}

TEST(PartialPatch, HunksLeftOutShiftTheOtherSideOfLaterOnes) {
    const QString text = diff({"@@ -1,2 +1,3 @@", " a", "+x", " b", "@@ -10,2 +11,2 @@", " j", "-k", "+K"});
    EXPECT_EQ(partialPatch(text, {6, 7}, false), diff({"@@ -10,2 +10,2 @@", " j", "-k", "+K"}));
    EXPECT_EQ(partialPatch(text, {6, 7}, true), diff({"@@ -11,2 +11,2 @@", " j", "-k", "+K"}));
    // Keeping x gives a shift of 1, so the second header is again -10 +11.
    EXPECT_EQ(partialPatch(text, {2, 6, 7}, false),
              diff({"@@ -1,2 +1,3 @@", " a", "+x", " b", "@@ -10,2 +11,2 @@", " j", "-k", "+K"}));
}

TEST(PartialPatch, NoNewlineMarkerFollowsItsLine) {
    const QString marker = QStringLiteral("\\ No newline at end of file");
    const QString text = diff({"@@ -1 +1 @@", "-old", marker, "+new", marker});
    EXPECT_EQ(partialPatch(text, {3}, true), diff({"@@ -1,0 +1,1 @@", "+new", marker}));
    EXPECT_EQ(partialPatch(text, {3}, false), diff({"@@ -1,1 +1,2 @@", " old", marker, "+new", marker}));
}

TEST(PartialPatch, HunkChangeLinesAndWhetherADiffCanBeCut) {
    const QString text = diff({"@@ -1,2 +1,3 @@", " a", "+x", " b", "@@ -10,3 +11,2 @@", " j", "-k", "+K", "-l"});
    EXPECT_EQ(pelto::hunkChangeLines(text, 0), QSet<int>{2});
    // The last hunk runs to the end of the diff.
    EXPECT_EQ(pelto::hunkChangeLines(text, 4), (QSet<int>{6, 7, 8}));
    // A diff without hunks has an empty body, so even index 0 is out of range and gives an empty
    // set.
    EXPECT_EQ(pelto::hunkChangeLines(kHeader, 0), QSet<int>{});

    struct Case {
        const char *name;
        QString diff;
        bool partial;
    };
    const QString hunk = QStringLiteral("@@ -1 +1 @@\n-a\n+b\n");
    const Case cases[] = {
        {"modified", text, true},
        {"new file",
         "diff --git a/f b/f\nnew file mode 100644\nindex 0000000..1111111\n--- /dev/null\n+++ b/f\n" + hunk, false},
        {"deleted file", "diff --git a/f b/f\ndeleted file mode 100644\n--- a/f\n+++ /dev/null\n" + hunk, false},
        {"no-index against nothing", "diff --git a/f b/f\n--- /dev/null\n+++ b/f\n" + hunk, false},
        {"header opening with the mode", "new file mode 100644\n" + hunk, false},
        {"no hunk", kHeader, false},
        {"binary", "diff --git a/f b/f\nindex 1..2 100644\nBinary files a/f and b/f differ\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pelto::canApplyPartially(c.diff), c.partial) << c.name;
}

// What applying the picked lines must give, worked out from the diff's lines alone: the side the
// patch applies to, with the picked changes made (forward) or undone (reverse).
QStringList expectedText(const QStringList &base, const QStringList &body, const QSet<int> &picked, bool reverse) {
    // Unlike the pattern in partialPatch, this one captures the counts too, since a count of zero
    // changes where the hunk starts.
    static const QRegularExpression header(QStringLiteral("^@@ -(\\d+)(?:,(\\d+))? \\+(\\d+)(?:,(\\d+))? @@"));
    QStringList result;
    // The 0-based index of the next line of base not yet handled.
    qsizetype at = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QString &line = body[i];
        const QRegularExpressionMatch match = header.match(line);
        if (match.hasMatch()) {
            const qsizetype start = match.captured(reverse ? 3 : 1).toLongLong();
            // A unified diff leaves out a count of 1, so a missing group means one line.
            const qsizetype count =
                match.captured(reverse ? 4 : 2).isNull() ? 1 : match.captured(reverse ? 4 : 2).toLongLong();
            // Starts are 1-based, so start 5 means four lines come before the hunk. With a count
            // of 0 the start names the line before the gap, so "-5,0" has five lines before it.
            const qsizetype from = count == 0 ? start : start - 1;
            result.append(base.mid(at, from - at));
            at = from;
            continue;
        }
        const bool isPicked = picked.contains(int(i));
        // Lines on the base side are context plus removals going forward, or context plus
        // additions in reverse; only these advance the position in base.
        const bool onBase = line.startsWith(u' ') || line.startsWith(reverse ? u'+' : u'-');
        // Context stays. A change on the base side stays unless picked, as picking takes it away;
        // a change on the other side comes in only when picked.
        const bool kept = line.startsWith(u' ') || (onBase ? !isPicked : isPicked);
        if (kept)
            result.append(line.mid(1));
        if (onBase)
            ++at;
    }
    // The lines after the last hunk are in no diff line and are copied as they are.
    result.append(base.mid(at));
    return result;
}

TEST(PartialPatch, EveryLineAndEveryHunkAppliesWithGit) {
    testing_support::TestEnvironment env;
    testing_support::GitTestRepository repo(env.root() + QStringLiteral("/repo"));
    QStringList committed;
    for (int i = 1; i <= 30; ++i)
        committed.append(QStringLiteral("line %1").arg(i));
    QStringList current = committed;
    current[1] = QStringLiteral("line 2 changed");
    current[2] = QStringLiteral("line 3 changed");
    current.insert(15, QStringLiteral("inserted a"));
    current.insert(16, QStringLiteral("inserted b"));
    current.removeAt(28);
    const auto textOf = [](const QStringList &lines) { return (lines.join(u'\n') + u'\n').toUtf8(); };
    repo.write("f.txt", textOf(committed));
    repo.commitAll(QStringLiteral("base"));
    repo.write("f.txt", textOf(current));
    // Read before anything is staged, so the old side is the committed text and the new side the
    // work tree.
    const QString text = QString::fromUtf8(repo.git({"diff"}));
    const QStringList body = pelto::diffBodyLines(text);

    std::vector<QSet<int>> picks;
    for (int i = 0; i < body.size(); ++i) {
        if (body[i].startsWith(u'+') || body[i].startsWith(u'-'))
            picks.push_back({i});
        if (body[i].startsWith(QLatin1String("@@")))
            picks.push_back(pelto::hunkChangeLines(text, i));
    }
    ASSERT_EQ(picks.size(), 10u);  // seven changed lines, three hunks

    for (const QSet<int> &picked : picks) {
        // Names a failing pick by its first changed line; the set has no order, so the smallest
        // index is looked up.
        SCOPED_TRACE(body[*std::min_element(picked.begin(), picked.end())].toStdString());
        // Staging: applied to the index, which holds the committed text.
        const std::optional<QString> staging = pelto::partialPatch(text, picked, false);
        ASSERT_TRUE(staging);
        // With --recount git works out the hunk lengths itself, so this test proves content and
        // placement while the exact-text tests above prove the counts. The --check run changes
        // nothing.
        repo.git({"apply", "--cached", "--check", "--recount", "-"}, staging->toUtf8());
        repo.git({"apply", "--cached", "--recount", "-"}, staging->toUtf8());
        EXPECT_EQ(repo.git({"show", ":f.txt"}), textOf(expectedText(committed, body, picked, false)));
        // Puts the index back to the commit and leaves the work tree alone, so the next patch
        // starts from a known state.
        repo.git({"reset", "--quiet"});

        // Discarding: applied in reverse to the work tree; unstaging: to an index holding the same.
        const std::optional<QString> undoing = pelto::partialPatch(text, picked, true);
        ASSERT_TRUE(undoing);
        const QByteArray expected = textOf(expectedText(current, body, picked, true));
        repo.git({"apply", "-R", "--check", "--recount", "-"}, undoing->toUtf8());
        repo.git({"apply", "-R", "--recount", "-"}, undoing->toUtf8());
        EXPECT_EQ(repo.read("f.txt"), expected);
        // The reverse patch has just changed the work tree, so the file is restored and added,
        // giving an index that holds the diff's new side.
        repo.write("f.txt", textOf(current));
        repo.git({"add", "f.txt"});
        repo.git({"apply", "-R", "--cached", "--check", "--recount", "-"}, undoing->toUtf8());
        repo.git({"apply", "-R", "--cached", "--recount", "-"}, undoing->toUtf8());
        EXPECT_EQ(repo.git({"show", ":f.txt"}), expected);
        repo.git({"reset", "--quiet"});
    }
}

}  // namespace
