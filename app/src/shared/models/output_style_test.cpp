/*
 * Checks how a style file is read, how a loaded style takes the place of a built-in one, and the
 * shape of the built-in texts.
 */
#include "shared/models/output_style.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(OutputStyleRecord, FileWithoutFrontMatterDropsCodingInstructions) {
    const OutputStyle terse = OutputStyle::parse("Be brief.\n", "/p/.claude/output-styles/Terse.md", "Terse");
    EXPECT_EQ(terse.name, "Terse");
    EXPECT_EQ(terse.description, "");
    EXPECT_EQ(terse.instructions, "Be brief.");
    EXPECT_FALSE(terse.keepCodingInstructions);
    // The quotes belong to the front matter value; the blanks and capitals inside them must not
    // keep it from counting as true.
    EXPECT_TRUE(
        OutputStyle::parse("---\nkeep-coding-instructions: \" TRUE \"\n---\nX", "/x.md", "x").keepCodingInstructions);
}

TEST(OutputStyleRecord, LoadedStylesHideBuiltInsOfTheirName) {
    // With no front matter the name comes from the third argument, and its capital E must still
    // match "explanatory".
    const std::vector<OutputStyle> loaded{OutputStyle::parse("Mine", "/h/Explanatory.md", "Explanatory")};
    const std::vector<OutputStyle> offered = availableOutputStyles(loaded);
    // Two built-in styles remain and one is loaded. The count is asserted because the next lines
    // index into the list.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].name, "default");
    EXPECT_EQ(offered[1].name, "learning");
    EXPECT_EQ(offered[2].path, "/h/Explanatory.md");
    EXPECT_EQ(findOutputStyle(" EXPLANATORY ", loaded)->instructions, "Mine");
    EXPECT_EQ(findOutputStyle("explanatory", {})->instructions.section(u'\n', 0, 0), "# Output style: Explanatory");
    const std::optional<OutputStyle> fallback = findOutputStyle("default", {});
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->instructions.isEmpty());
    EXPECT_TRUE(fallback->keepCodingInstructions);
    EXPECT_FALSE(findOutputStyle("nothing", loaded));
}

TEST(OutputStyleRecord, BuiltInTextsHaveTheirLineCounts) {
    EXPECT_EQ(builtInOutputStyles()[1].instructions.split(u'\n').size(), 11);
    // A stray newline at either end of the raw string would change this count.
    EXPECT_EQ(builtInOutputStyles()[2].instructions.split(u'\n').size(), 14);
    EXPECT_FALSE(builtInOutputStyles()[2].instructions.endsWith(u'\n'));
}

}  // namespace
