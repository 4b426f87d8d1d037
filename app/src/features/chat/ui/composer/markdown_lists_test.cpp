// Shift+Enter in a Markdown list or quote, as a table of the box's value before and after; "|"
// marks the caret.
#include "features/chat/ui/composer/markdown_lists.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

ComposerValue at(const char *marked) {
    QString text = QString::fromUtf8(marked);
    const int caret = int(text.indexOf(u'|'));
    text.remove(caret, 1);
    return ComposerValue{text, caret, caret};
}

TEST(MarkdownLists, ContinuesEndsOrLeavesTheLineBreakToTheField) {
    struct Case {
        const char *before;
        const char *after;  // nullptr: an ordinary line break
    };
    const Case cases[] = {
        // The same bullet, for each of the three.
        {"- milk|", "- milk\n- |"},
        {"* milk|", "* milk\n* |"},
        {"+ milk|", "+ milk\n+ |"},
        {"intro\n- milk|\nafter", "intro\n- milk\n- |\nafter"},
        // The next number with the same delimiter; no leading zeros kept.
        {"3. tea|", "3. tea\n4. |"},
        {"9) tea|", "9) tea\n10) |"},
        {"01. tea|", "01. tea\n2. |"},
        // A task item gets an empty box, also after a number.
        {"- [x] done|", "- [x] done\n- [ ] |"},
        {"2. [X] done|", "2. [X] done\n3. [ ] |"},
        {"  - nested|", "  - nested\n  - |"},
        // Empty items: the list ends, or steps out one level.
        {"- |", "|"},
        {"1. |", "|"},
        {"- milk\n- |", "- milk\n|"},
        {"  3. |", "3. |"},
        {"\t- |", "- |"},
        {"   - |", " - |"},
        // Quotes.
        {"> said|", "> said\n> |"},
        {">said|", ">said\n> |"},
        {"> > deep|", "> > deep\n> > |"},
        {"> > |", "> |"},
        {"> |", "|"},
        {">|", "|"},
        // The caret inside the content splits the item.
        {"- milk| and tea", "- milk\n- | and tea"},
        // A quote whose content is only blanks, with the caret before them, goes on.
        {"> |  ", "> \n> |  "},
        // Inside the marker, no marker, a heading, ten digits: an ordinary break.
        {"-| milk", nullptr},
        {"-milk|", nullptr},
        {"1.tea|", nullptr},
        {"# heading|", nullptr},
        {"1234567890. big|", nullptr},
        {"plain text|", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        const std::optional<ComposerValue> next = continueMarkdownList(at(c.before));
        if (!c.after) {
            EXPECT_FALSE(next.has_value());
            continue;
        }
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, at(c.after));
    }
}

TEST(MarkdownLists, ASelectionIsReplacedByAPlainLineBreak) {
    EXPECT_FALSE(continueMarkdownList(ComposerValue{QStringLiteral("- milk"), 2, 6}).has_value());
    EXPECT_FALSE(continueMarkdownList(ComposerValue{QStringLiteral("- milk"), -1, -1}).has_value());
}

}  // namespace
