#include "features/git/git_status_parser.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

QByteArray nulJoined(const QList<QByteArray> &entries) {
    QByteArray bytes;
    for (const QByteArray &entry : entries)
        bytes += entry + '\0';
    return bytes;
}

// Output no git would print, and corners that real repositories rarely reach.
TEST(ParseGitStatusListing, MalformedItemsAreSkipped) {
    const GitStatusListing listing = parseGitStatusListing(nulJoined({
        "# branch.oid (initial)", "# branch.head (detached)", "# branch.ab +99999999999999999999 -x",
        "1",                                           // cut short: no code, no path
        "1 .M N... 100644 100644 100644 h h",          // no path after the eighth space
        "1 M. N... 100644 100644 100644 h h a b.txt",  // a path with a space
        "! ignored.txt", "? ",
        "2 R. N... 100644 100644 100644 h h R100 new.txt",  // its old path is missing at the end
    }));
    EXPECT_FALSE(listing.hasHead);
    EXPECT_EQ(listing.branch, std::nullopt);
    EXPECT_EQ(listing.ahead, 0);
    EXPECT_EQ(listing.behind, 0);
    ASSERT_EQ(listing.files.size(), 2u);
    EXPECT_EQ(listing.files[0].path, "a b.txt");
    EXPECT_TRUE(listing.files[0].staged);
    EXPECT_FALSE(listing.files[0].unstaged);
    EXPECT_EQ(listing.files[1].path, "new.txt");
    EXPECT_EQ(listing.files[1].oldPath, std::nullopt);
    EXPECT_TRUE(listing.untracked.isEmpty());
}

TEST(ParseGitNumstat, TabsInPathsRenamesAndCountsThatDoNotFit) {
    const GitLineCounts counts = parseGitNumstat(nulJoined({
        "1\t2\twith\ttab.txt", "3\t4\t", "old.txt", "new.txt", "-\t-\tbinary.png", "99999999999999999999\t5\thuge.txt",
        "7\t8\t", "cut.txt",  // a rename whose new path is missing
    }));
    EXPECT_EQ(counts.value("with\ttab.txt"), (GitLineCount{1, 2}));
    EXPECT_EQ(counts.value("new.txt"), (GitLineCount{3, 4}));
    EXPECT_FALSE(counts.contains("old.txt"));
    EXPECT_EQ(counts.value("binary.png"), (GitLineCount{std::nullopt, std::nullopt}));
    EXPECT_EQ(counts.value("huge.txt"), (GitLineCount{std::nullopt, 5}));
    EXPECT_FALSE(counts.contains("cut.txt"));
}

}  // namespace
