/*
 * Checks that the controller keeps each repository's comments apart and by identity, and pins the
 * two texts built from a comment list character for character. The first test walks one controller
 * through adds, removals and a clear, so each step depends on the state left before it. The second
 * feeds one list to both the prompt and the message.
 */
#include "features/git/diff_comments.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

// Each call makes a new object, so two calls with the same arguments give pointers that compare
// unequal; the identity checks below rest on that.
DiffCommentPtr comment(QString file, qint64 line, bool old, QString lineText, QString hunk, QString text) {
    return std::make_shared<const DiffComment>(
        DiffComment{std::move(file), line, old, std::move(lineText), std::move(hunk), std::move(text)});
}

TEST(DiffComments, KeepsCommentsPerRootByIdentity) {
    DiffCommentsController controller;
    int changes = 0;
    QObject::connect(&controller, &DiffCommentsController::changed, [&] { ++changes; });
    const DiffCommentPtr first = comment("a.txt", 3, false, "+x", "@@ -1 +1,3 @@\n+x", "why?");
    const DiffCommentPtr twin = comment("a.txt", 3, false, "+x", "@@ -1 +1,3 @@\n+x", "why?");
    const DiffCommentPtr other = comment("b.txt", 1, false, " y", "@@ -1 +1 @@\n y", "ok");
    controller.add("/repo", first);
    controller.add("/repo", twin);
    controller.add("/other", other);
    EXPECT_EQ(controller.of("/repo"), (DiffComments{first, twin}));

    // The twin has the same fields, so a match by value could drop the wrong comment or both.
    controller.remove("/repo", first);
    EXPECT_EQ(controller.of("/repo"), (DiffComments{twin}));
    const DiffCommentsController::State before = controller.state();
    controller.remove("/repo", other);  // not in that list: nothing changes, but watchers still hear
    EXPECT_EQ(controller.state(), before);
    // This empties the list of "/repo", and the root must leave the state with it.
    controller.remove("/repo", twin);
    ASSERT_EQ(controller.state().size(), 1u);
    EXPECT_EQ(controller.state().front().first, "/other");

    controller.add("/repo", first);
    controller.clear("/repo");
    EXPECT_EQ(controller.of("/other"), (DiffComments{other}));
    EXPECT_TRUE(controller.of("/repo").empty());
    // Three adds, three removals, one more add and the clear make 8; the removal that found
    // nothing counts too.
    EXPECT_EQ(changes, 8);
}

TEST(DiffComments, WritesThePromptAndTheMessage) {
    // The first two differ only in outer spaces and a final line break; the third brings quotes,
    // angle brackets and an old-side line.
    const DiffComments comments = {
        comment("src/a.cpp", 12, false, "+    return x;  ", "@@ -10,2 +10,3 @@\n int f() {\n+    return x;  \n",
                "  Why not y?  "),
        comment("src/a.cpp", 12, false, "+    return x;", "@@ -10,2 +10,3 @@\n int f() {\n+    return x;",
                "Why not y?"),
        comment("odd \"name\" <b>.txt", 4, true, "-gone", "@@ -4 +3,0 @@\n-gone", "keep this"),
    };
    // Both spellings must come out alike, and the file name is escaped because it sits in a quoted
    // attribute.
    EXPECT_EQ(diffCommentsPrompt(comments).toStdString(),
              "<diff_review_comments>\n"
              "The user reviewed the uncommitted changes in this repository and left comments on lines of the\n"
              "diff. Each comment below names its file and line, with the diff's hunk up to that line (the last\n"
              "line is the one commented on). Address every comment: answer a question, or make the change it\n"
              "asks for. Read the files first if you need more of them than the hunk shows. Keep to what the\n"
              "comments ask for.\n\n"
              "<comment index=\"1\" file=\"src/a.cpp\" line=\"12\" side=\"new\">\n<diff>\n"
              "@@ -10,2 +10,3 @@\n int f() {\n+    return x;\n</diff>\nWhy not y?\n</comment>\n\n"
              "<comment index=\"2\" file=\"src/a.cpp\" line=\"12\" side=\"new\">\n<diff>\n"
              "@@ -10,2 +10,3 @@\n int f() {\n+    return x;\n</diff>\nWhy not y?\n</comment>\n\n"
              "<comment index=\"3\" file=\"odd &quot;name&quot; &lt;b&gt;.txt\" line=\"4\" side=\"old\">\n<diff>\n"
              "@@ -4 +3,0 @@\n-gone\n</diff>\nkeep this\n</comment>\n"
              "</diff_review_comments>");
    // Nothing is escaped here, and "(old)" follows the number only for a line of the old side.
    EXPECT_EQ(diffCommentsMessage("Review comments on my changes:", comments).toStdString(),
              "Review comments on my changes:\n\n"
              "src/a.cpp:12\n> +    return x;\nWhy not y?\n\n"
              "src/a.cpp:12\n> +    return x;\nWhy not y?\n\n"
              "odd \"name\" <b>.txt:4 (old)\n> -gone\nkeep this");
}

}  // namespace
}  // namespace pelto
