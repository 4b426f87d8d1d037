/*
 * Runs the front matter parser over a table of small texts and compares keys, body and problems
 * for each. Lists are flattened into one string with "|" between items, so a single comparison
 * checks content and order together.
 */
#include "shared/models/front_matter.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

// Shows entries in stored order, which lets the repeated-key case prove that the new value keeps
// the old position.
QString entries(const FrontMatter &front) {
    QStringList shown;
    for (const auto &[key, value] : front.entries())
        shown.append(key + u'=' + value);
    return shown.join(u'|');
}

TEST(FrontMatter, ReadsTheForgivingSubsetUsersWrite) {
    struct Case {
        const char *name;
        const char *text;
        const char *entries;
        const char *body;
        const char *problems;
    };
    // Two rows differ only subtly: indented "- Read" lines continue the value and end up in it,
    // while an unindented one is skipped and leaves `tools` empty. The unclosed case keeps its
    // "\r\n", which shows that the original text is returned.
    const Case cases[] = {
        {"plain", "---\nname: a\ndescription: b c\n---\nBody\n", "name=a|description=b c", "Body\n", ""},
        {"crlf", "---\r\nname: a\r\n---\r\nBody", "name=a", "Body", ""},
        {"no fence", "name: a\nBody", "", "name: a\nBody", ""},
        {"unclosed fence keeps the text", "---\nname: a\r\nBody", "", "---\nname: a\r\nBody",
         "the front matter opened on line 1 has no closing \"---\" line"},
        {"folded block", "---\ndescription: >\n  one\n  two  \n---\n", "description=one two", "", ""},
        {"literal block and list", "---\ntools: |-\n  - Read\n  - Grep\n---\n", "tools=- Read - Grep", "", ""},
        {"indented key continues", "---\ndescription: a\n  name: b\n---\n", "description=a name: b", "", ""},
        {"quotes", "---\na: '\"'\nb: \"\"\nc: 'x'\nd: \"y'\n---\n", "a=\"|b=|c=x|d=\"y'", "", ""},
        {"repeated key replaces in place", "---\na: 1\nb: 2\na: 3\n---\n", "a=3|b=2", "", ""},
        {"comments, blanks and list items are normal", "---\n# note\n\ntools:\n- Read\n---\n", "tools=", "", ""},
        {"a stray line is named", "---\nname: a\nthis is no key\n:bad\n---\nB", "name=a", "B",
         "line 3 isn't a key and a value|line 4 isn't a key and a value"},
        {"fence with blanks around", "  ---  \nname: a\n --- \nB", "name=a", "B", ""},
    };
    // The trace names the failing row, and the non-fatal checks let the remaining rows run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FrontMatterText parsed = parseFrontmatter(QString::fromUtf8(c.text));
        EXPECT_EQ(entries(parsed.frontMatter), QString::fromUtf8(c.entries));
        EXPECT_EQ(parsed.body, QString::fromUtf8(c.body));
        EXPECT_EQ(parsed.problems.join(u'|'), QString::fromUtf8(c.problems));
    }
}

}  // namespace
