/*
 * Checks the splitter and the cache built on it with plain strings. Two tables pin where a text is
 * cut and when a last line is held back, and a growing text shows that resuming from a settled cut
 * agrees with a fresh split. The last test records the builder's calls and compares shared
 * pointers to tell a reused rendering from a new one. Its steps share one cache, so each depends
 * on the text and renderings the step before left behind.
 */
#include "features/chat/ui/message/markdown_blocks.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pelto;

namespace {

TEST(MarkdownBlocks, CutsAtBlankLinesButNeverInsideFencesMathListsOrContinuations) {
    struct Case {
        const char *name;
        QString text;
        QStringList blocks;
    };
    // Blocks come out trimmed, so a fence indented by four spaces is expected without its indent
    // although it opened nothing: only three spaces are skipped, and the fourth is then no
    // backtick. In the longer fence, three backticks are too few, the tildes are the wrong
    // character and "x" follows the third run, so only the bare run of four closes it. A text with
    // a link definition is the exception to trimming and comes back exactly as given.
    const Case cases[] = {
        {"two paragraphs", "one\n\ntwo", {"one", "two"}},
        {"indented continuation", "one\n\n  two", {"one\n\n  two"}},
        {"tab continuation", "one\n\n\ttwo", {"one\n\n\ttwo"}},
        {"bullets", "- a\n\n- b\n\n* c\n\n+ d", {"- a\n\n- b\n\n* c\n\n+ d"}},
        {"numbers with dot or parenthesis", "1. a\n\n2) b\n\n10. c", {"1. a\n\n2) b\n\n10. c"}},
        {"a bullet needs a space after it", "a\n\n-b", {"a", "-b"}},
        {"ten digits are no list item", "a\n\n1234567890. b", {"a", "1234567890. b"}},
        {"fence with a blank line, then a paragraph", "```js\na\n\nb\n```\n\nafter", {"```js\na\n\nb\n```", "after"}},
        {"shorter, other or followed runs do not close a longer fence",
         "````\n```\n\n~~~~\n\n```` x\n\nstill code\n````\n\nafter",
         {"````\n```\n\n~~~~\n\n```` x\n\nstill code\n````", "after"}},
        {"tilde fence closed by a longer tilde run", "~~~\n\n~~~~~\n\nafter", {"~~~\n\n~~~~~", "after"}},
        {"fence opener indented four spaces opens nothing", "    ```\n\nb", {"```", "b"}},
        {"math opener indented four spaces opens nothing", "    $$\n\nb\n\n$$", {"$$", "b", "$$"}},
        {"dollar math block keeps its blank line", "$$\na\n\nb\n$$\n\nafter", {"$$\na\n\nb\n$$", "after"}},
        {"bracket math closes only on a bracket", "\\[\na\n\n$$\n\nb \\]\n\nafter", {"\\[\na\n\n$$\n\nb \\]", "after"}},
        {"math on one line opens nothing", "$$ x $$\n\nafter", {"$$ x $$", "after"}},
        {"text after the closer keeps math open", "$$\na $$ b\n\nc $$\n\nafter", {"$$\na $$ b\n\nc $$", "after"}},
        {"a line right after a closing fence stays", "```\nx\n```\ntext\n\nnext", {"```\nx\n```\ntext", "next"}},
        {"unclosed fence runs to the end", "```\na\n\nb", {"```\na\n\nb"}},
        {"unclosed math runs to the end", "a\n\n$$\nx\n\ny", {"a", "$$\nx\n\ny"}},
        {"blocks are trimmed", "  \n one \n\n\ntwo  \n\n", {"one", "two"}},
        {"empty", "", {}},
        {"white space only", " \n\t\n ", {}},
        {"link definition keeps the text whole",
         "\n a\n\nb\n\n[x]: http://e.org \n",
         {"\n a\n\nb\n\n[x]: http://e.org \n"}},
        {"link definition with an indented label", "a\n\n   [x y]: /u", {"a\n\n   [x y]: /u"}},
        {"an empty label is no definition", "a\n\n[]: /u", {"a", "[]: /u"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markdownBlocks(c.text), c.blocks) << c.name;
}

TEST(MarkdownBlocks, DropsOnlyAPartialFenceOnTheLastLine) {
    // The line break before the partial fence goes too, and a text that is nothing else becomes
    // empty. Three backticks already make a fence and stay, as do a mixed pair and a run behind
    // four spaces.
    const std::pair<QString, QString> cases[] = {
        {"text\n`", "text"},        {"text\n``", "text"},   {"text\n  ~~", "text"},   {"``", ""},
        {"text\n```", "text\n```"}, {"a ``", "a ``"},       {"text\n`x", "text\n`x"}, {"text\n    `", "text\n    `"},
        {"text\n`~", "text\n`~"},   {"`\ntext", "`\ntext"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(withoutPartialFence(text), expected) << text.toStdString();
}

// Splitting a streamed text again from its last settled cut gives what splitting it whole gives, for
// every length the text passes through, including lines that become list items or fences only later.
TEST(MarkdownBlocks, ResplittingAGrowingTextMatchesSplittingItWhole) {
    // The numbered items make a cut come and go: after "12" the last line is no list item yet and
    // stands as a block of its own, while "12." joins it to the block of "1. one" again. Such a
    // cut must not be settled.
    const QString text = QStringLiteral(
        "Intro\n\nSecond paragraph\nwith two lines\n\n1. one\n\n12. twelve\n\n- bullet\n\n  continued\n\n"
        "```python\nprint(1)\n\n\nprint(2)\n```\nafter fence\n\n$$\nx\n\ny\n$$\n\n\\[ a \\]\n\n"
        "| a | b |\n|---|---|\n| 1 | 2 |\n\nLast words\n\n[ref]: https://example.org\n\ntail");
    MarkdownSplit split;
    for (qsizetype length = 0; length <= text.size(); ++length) {
        const QString prefix = text.first(length);
        // The result of each step is the start of the next, so a wrong resume position would carry
        // on into later lengths.
        split = splitMarkdown(prefix, split);
        ASSERT_EQ(split.blocks, markdownBlocks(prefix)) << "after " << length << " characters";
    }
}

TEST(MarkdownBlocks, BuildsOnlyBlocksWhoseTextChanged) {
    // With shared pointers, equal renderings mean the same object and not just the same text.
    MarkdownBlocks<std::shared_ptr<QString>> blocks;
    QStringList built;
    auto builder = [&](const QString &block) {
        built.append(block);
        return std::make_shared<QString>(block);
    };

    blocks.build(QStringLiteral("one\n\ntwo\n\none"), builder);
    EXPECT_EQ(built, (QStringList{"one", "two"})) << "blocks with the same text share one rendering";
    EXPECT_EQ(blocks.renderings()[0], blocks.renderings()[2]);
    const auto first = blocks.renderings()[0];

    // Streaming: each new piece rebuilds only the last block.
    built.clear();
    QString text = QStringLiteral("one\n\ntwo\n\none");
    // The first piece resumes at "two", the last cut made by a complete line. "two" and the second
    // "one" are therefore looked up again, and must be found in the cache before their old uses
    // are released.
    for (const QString piece : {"\n\nth", "ree", " four", "\n\nfive"}) {
        text += piece;
        blocks.build(text, builder);
    }
    EXPECT_EQ(built, (QStringList{"th", "three", "three four", "five"}));
    EXPECT_EQ(blocks.renderings()[0], first);
    // Five blocks are shown but "one" stands twice and is held once; "th" and "three" went when
    // their last use was released.
    EXPECT_EQ(blocks.cachedCount(), 4) << "one, two, three four, five";

    // An edit in the middle rebuilds that block alone; renderings of vanished blocks are dropped.
    built.clear();
    // This text does not begin with the one before, so nothing is taken over in place and every
    // block is looked up by its text.
    blocks.build(QStringLiteral("one\n\nTWO\n\nthree four\n\nfive"), builder);
    EXPECT_EQ(built, QStringList{"TWO"});
    EXPECT_EQ(blocks.cachedCount(), 4);
    EXPECT_EQ(blocks.renderings()[0], first);

    // A new gap, or a new theme or language, makes every block again.
    built.clear();
    // 8 is the gap a new object starts with, so this call must not clear anything.
    blocks.setSpacing(8);
    blocks.build(QStringLiteral("one\n\nTWO"), builder);
    EXPECT_TRUE(built.isEmpty()) << "the same gap keeps the cache";
    blocks.setSpacing(14);
    blocks.build(QStringLiteral("one\n\nTWO"), builder);
    EXPECT_EQ(built, (QStringList{"one", "TWO"}));
    built.clear();
    blocks.clear();
    blocks.build(QStringLiteral("one"), builder);
    EXPECT_EQ(built, QStringList{"one"});

    // Blank text has no blocks, so the build releases the last use of "one" and leaves the cache
    // empty.
    blocks.build(QStringLiteral("  \n "), builder);
    EXPECT_TRUE(blocks.renderings().empty());
    EXPECT_EQ(blocks.cachedCount(), 0);
}

}  // namespace
