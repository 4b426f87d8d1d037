#include "features/git/git_patch.h"

#include <gtest/gtest.h>

using pelto::partialPatch;

namespace {

const QString kHeader = QStringLiteral("diff --git a/f b/f\nindex 1111111..2222222 100644\n--- a/f\n+++ b/f\n");

QString diff(const QStringList &body) { return kHeader + body.join(u'\n') + u'\n'; }

TEST(PartialPatch, OnePickedAdditionInEitherDirection) {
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
    EXPECT_EQ(partialPatch(text, {2, 6, 7}, false),
              diff({"@@ -1,2 +1,3 @@", " a", "+x", " b", "@@ -10,2 +11,2 @@", " j", "-k", "+K"}));
}

TEST(PartialPatch, NoNewlineMarkerFollowsItsLine) {
    const QString marker = QStringLiteral("\\ No newline at end of file");
    const QString text = diff({"@@ -1 +1 @@", "-old", marker, "+new", marker});
    EXPECT_EQ(partialPatch(text, {3}, true), diff({"@@ -1,0 +1,1 @@", "+new", marker}));
    EXPECT_EQ(partialPatch(text, {3}, false), diff({"@@ -1,1 +1,2 @@", " old", marker, "+new", marker}));
}

}  // namespace
