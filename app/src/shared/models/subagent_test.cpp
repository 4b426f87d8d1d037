/*
 * Parses short literal subagent texts and checks the tool list, the trimmed and lower-cased
 * fields, the fallback name and which records count as usable.
 */
#include "shared/models/subagent.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(SubagentRecord, ToolListsInEveryFormGiveOneSet) {
    // The first form mixes commas, blanks and a repeated Read, the second uses brackets with both
    // kinds of quotes, and the third puts each item on its own line.
    const char *forms[] = {
        "---\ntools: Read, Grep,Read  Bash\n---\nGo",
        "---\ntools: [\"Read\", 'Grep', \"Bash\"]\n---\nGo",
        "---\ntools:\n  - Read\n  - Grep\n  - Bash\n---\nGo",
    };
    for (const char *form : forms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(Subagent::parse(QString::fromUtf8(form), "/a.md", "a").tools, (QStringList{"Read", "Grep", "Bash"}));
    }
    // An empty key must give none rather than an empty list, since none lifts the restriction.
    EXPECT_FALSE(Subagent::parse("---\ntools:\n---\nGo", "/a.md", "a").tools);
}

TEST(SubagentRecord, ReadsModelEffortAndUsability) {
    const Subagent agent =
        Subagent::parse("---\nname: tester\ndescription: Runs tests\nmodel:  fast-one  \neffort: HIGH\n---\n\nTest.\n",
                        "/p/.claude/agents/t.md", "t");
    EXPECT_EQ(agent.name, "tester");
    EXPECT_EQ(agent.description, "Runs tests");
    EXPECT_EQ(agent.prompt, "Test.");
    EXPECT_EQ(agent.model, "fast-one");
    EXPECT_EQ(agent.effort, "high");
    EXPECT_TRUE(agent.isUsable());
    // A blank inside the name makes the first record unusable, and the missing instructions the
    // second.
    EXPECT_FALSE(Subagent::parse("---\nname: two words\n---\nX", "/a.md", "a").isUsable());
    EXPECT_FALSE(Subagent::parse("---\nname: a\n---\n", "/a.md", "a").isUsable());
    EXPECT_EQ(Subagent::parse("X", "/a.md", "fallback").name, "fallback");
}

}  // namespace
