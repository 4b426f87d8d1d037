/*
 * Checks the git history parsers against small hand-written samples of git's output, with no
 * repository and no git process. The helpers rebuild git's framing, and each test then mixes
 * well-formed entries with truncated or odd ones. A test asserts the number of results before
 * indexing into them, so a wrongly kept or dropped entry stops it there. The last test covers
 * values derived from parsed records and the limits of the time conversion.
 */
#include "features/git/git_history_parsers.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

const QString US = QString(QChar(kGitUnitSeparator));
const QString RS = QString(QChar(kGitRecordSeparator));

// The newline after the record separator is the one git log puts between commits, so in the raw
// text every record but the first has a line break before its hash.
QString record(const QStringList &fields) { return fields.join(US) + RS + u'\n'; }

// Entries each closed by a NUL, as git's -z lists are.
QByteArray nulJoined(const QList<QByteArray> &entries) {
    QByteArray bytes;
    // The NUL is added as a single char; the string literal "\0" would count as empty and add
    // nothing.
    for (const QByteArray &entry : entries)
        bytes += entry + '\0';
    return bytes;
}

// A record needs seven fields, so the third one here, with six, yields no commit. Separators after
// the sixth belong to the subject, which is why the second record keeps its whole subject although
// it splits into eight pieces.
TEST(ParseGitLog, ReadsRecordsAndSkipsShortOnes) {
    EXPECT_TRUE(parseGitLog(QString()).empty());
    const QString output =
        record({"a1", "", "Ann", "ann@x", "1700000000", "HEAD -> refs/heads/main", "root commit  "}) +
        record({"b2", "a1 c3", "Bob", "bob@x", "not a number", "",
                QStringLiteral("subject with") + US + QStringLiteral("separator")}) +
        record({"short", "a1", "Bob", "bob@x", "1", "only six fields"});
    const std::vector<GitCommit> commits = parseGitLog(output);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].hash, "a1");
    EXPECT_TRUE(commits[0].parents.isEmpty());
    // QDateTime compares moments, so the check holds in any local time zone.
    EXPECT_EQ(commits[0].authorTime, QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_EQ(commits[0].subject, "root commit");
    EXPECT_TRUE(commits[0].isHead());
    EXPECT_EQ(commits[1].parents, QStringList({"a1", "c3"}));
    EXPECT_EQ(commits[1].authorTime, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(commits[1].subject, QStringLiteral("subject with") + US + QStringLiteral("separator"));
    EXPECT_FALSE(commits[1].isHead());
}

// The result is ordered by kind, not by input: in the second case the tag comes before the branch
// in the text but after it in the result. "HEAD -> refs/heads/main" gives one local ref with the
// head flag set, while a bare "HEAD" gives a head ref of its own with an empty name. The remote's
// own HEAD is dropped.
TEST(ParseGitDecorations, RanksHeadLocalRemoteTag) {
    const struct {
        const char *text;
        std::vector<GitRef> refs;
    } cases[] = {
        {"HEAD -> refs/heads/main, refs/remotes/origin/main, refs/remotes/origin/HEAD, tag: refs/tags/T",
         {{GitRefKind::local, "main", true},
          {GitRefKind::remote, "origin/main", false},
          {GitRefKind::tag, "T", false}}},
        {"HEAD, tag: refs/tags/T, refs/heads/topic",
         {{GitRefKind::head, "", false}, {GitRefKind::local, "topic", false}, {GitRefKind::tag, "T", false}}},
        // Short names, stashes and notes are not what the history view lists.
        {"HEAD -> main, origin/main, refs/stash", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseGitDecorations(QString::fromUtf8(c.text)), c.refs) << c.text;
    EXPECT_EQ((GitRef{GitRefKind::local, "main", true}).toString(), "GitRef(local, main, head)");
}

// Renames and copies take two paths after their status, the other kinds one, so these 16 tokens
// make seven files. Misjudging one entry's length would shift every entry after it.
TEST(ParseGitNameStatus, RenamesCopiesAndUncountedFiles) {
    const QByteArray nameStatus =
        nulJoined({"M", "changed.txt", "R087", "old name.txt", "new name.txt", "C100", "src.c", "copy.c", "A",
                   "image.png", "D", "gone.txt", "U", "both.txt", "T", "odd"});
    // For a rename or copy, numstat leaves the path after the second tab empty and gives the old
    // and new paths as the next two entries. Dashes in place of numbers mean that git counted no
    // lines, which must stay distinct from zero.
    const QByteArray numstat = nulJoined({"1\t2\tchanged.txt", "3\t4\t", "old name.txt", "new name.txt",
                                          "-\t-\timage.png", "0\t0\t", "src.c", "copy.c"});
    const std::vector<GitFileChange> files = parseGitNameStatus(nameStatus, numstat);
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(files[0], (GitFileChange{"changed.txt", GitFileStatus::modified, std::nullopt, 1, 2, false, true, {}}));
    EXPECT_EQ(files[1], (GitFileChange{"new name.txt", GitFileStatus::renamed, "old name.txt", 3, 4, false, true, {}}));
    // A copy is reported as an added file and its source path is not kept.
    EXPECT_EQ(files[2], (GitFileChange{"copy.c", GitFileStatus::added, std::nullopt, 0, 0, false, true, {}}));
    EXPECT_EQ(
        files[3],
        (GitFileChange{"image.png", GitFileStatus::added, std::nullopt, std::nullopt, std::nullopt, false, true, {}}));
    EXPECT_EQ(files[4].status, GitFileStatus::deleted);
    EXPECT_FALSE(files[4].additions);  // no numstat entry
    EXPECT_EQ(files[5].status, GitFileStatus::conflicted);
    EXPECT_EQ(files[6].status, GitFileStatus::modified);
    // A status token without a path after it is skipped.
    EXPECT_TRUE(parseGitNameStatus(QByteArray("M", 1), {}).empty());
}

// Lines with too few fields are skipped, as is a remote's HEAD. Tags come out in the reverse of
// their input order. An empty upstream becomes no value, whereas "[gone]" keeps the upstream's
// name with both counts at zero.
TEST(ParseGitRefs, BranchesRemotesTagsAndStashes) {
    const QString refs =
        QStringList{
            QStringList{"refs/heads/gone", "h1", "origin/gone", "[gone]", " "}.join(US),
            QStringList{"refs/heads/main", "h2", "origin/main", "[ahead 2, behind 3]", "*"}.join(US),
            QStringList{"refs/heads/solo", "h3", "", "", ""}.join(US),
            QStringList{"refs/remotes/origin/HEAD", "h2", "", "", ""}.join(US),
            QStringList{"refs/remotes/origin/main", "h2", "", "", ""}.join(US),
            QStringList{"refs/remotes/upstream/x", "h4", "", "", ""}.join(US),
            QStringList{"refs/tags/v1", "h5", "", "", ""}.join(US),
            QStringList{"refs/tags/v2", "h6", "", "", ""}.join(US),
            QStringList{"refs/heads/short", "h7"}.join(US),
        }
            .join(u'\n');
    const QString stashes =
        QStringList{
            QStringList{"stash@{0}", "s0", QStringLiteral("On main: with") + US + QStringLiteral("separator")}.join(US),
            QStringList{"stash@{1}", "s1"}.join(US)}
            .join(u'\n');
    const GitRefs parsed = parseGitRefs(refs, stashes);
    ASSERT_EQ(parsed.localBranches.size(), 3u);
    EXPECT_EQ(parsed.localBranches[0], (GitBranchRef{"gone", "h1", "origin/gone", 0, 0, false}));
    EXPECT_EQ(parsed.localBranches[1], (GitBranchRef{"main", "h2", "origin/main", 2, 3, true}));
    EXPECT_EQ(parsed.localBranches[2], (GitBranchRef{"solo", "h3", std::nullopt, 0, 0, false}));
    EXPECT_EQ(parsed.remoteBranches, QStringList({"origin/main", "upstream/x"}));
    EXPECT_EQ(parsed.tags, QStringList({"v2", "v1"}));
    ASSERT_EQ(parsed.stashes.size(), 1u);
    EXPECT_EQ(parsed.stashes[0],
              (GitStashEntry{"stash@{0}", QStringLiteral("On main: with") + US + QStringLiteral("separator"), "s0"}));
    const auto byRemote = parsed.remoteBranchesByRemote();
    ASSERT_EQ(byRemote.size(), 2u);
    EXPECT_EQ(byRemote[0].first, "origin");
    EXPECT_EQ(byRemote[1].second, QStringList({"upstream/x"}));
}

// Porcelain blame gives a commit's headers with its first line only, so line two must take its
// summary and time from what was read for line one. A tab line ends an entry, so the stray one at
// the end has no commit to belong to and adds no fourth line.
TEST(ParseGitBlame, LaterLinesOfACommitKeepItsHeaders) {
    const QString a(40, u'a');
    // An all-zero hash is how git blame marks lines that are not committed yet.
    const QString zeros(40, u'0');
    const QString output =
        QStringList{
            a + " 1 1 2",
            "author Ann",
            "author-time 1700000000",
            "summary First",
            "boundary",
            "filename f.txt",
            "\tline one",
            a + " 2 2",
            "author Someone Else",
            "filename f.txt",
            "\tline two",
            zeros + " 3 3 1",
            "author Not Committed Yet",
            "summary Version of f.txt",
            "\tnew line",
            "\tstray tab line without a commit",
        }
            .join(u'\n');
    const std::vector<GitBlameLine> lines = parseGitBlame(output);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].author, "Ann");  // the first value of a key stays
    EXPECT_EQ(lines[1].summary, "First");
    EXPECT_EQ(lines[1].time, QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_EQ(lines[1].lineNumber, 2);
    EXPECT_EQ(lines[1].text, "line two");
    EXPECT_FALSE(lines[1].isUncommitted());
    EXPECT_TRUE(lines[2].isUncommitted());
    // This entry has no author-time header, so its time falls back to the epoch start.
    EXPECT_EQ(lines[2].time, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(lines[0].shortHash(), "aaaaaaa");
}

// A hash shorter than the usual seven characters stays whole, and a message without a second line
// has an empty body. The first time below exceeds 64 bits and falls back to the epoch start, while
// a negative one is valid and lies before it.
TEST(GitHistoryRecords, DerivedValues) {
    EXPECT_EQ(shortGitHash("abcde"), "abcde");
    GitCommitDetails details;
    details.message = "Subject only";
    EXPECT_EQ(details.body(), "");
    details.message = "Subject\n\n  Body text\n";
    EXPECT_EQ(details.body(), "Body text");
    // Far-off or malformed times never overflow into nonsense.
    EXPECT_EQ(gitTimeFromSeconds(QStringLiteral("99999999999999999999")), QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(gitTimeFromSeconds(QStringLiteral("-100")), QDateTime::fromSecsSinceEpoch(-100));
}

}  // namespace
