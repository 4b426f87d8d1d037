/*
 * Checks the rule parser from the outside, through parseCodexRules alone. A table of single calls
 * covers what is read and what is dropped, a second test covers the limit on combinations, and a
 * third covers the reported lines and reasons.
 */
#include "agent/permissions/codex_rules.h"

#include <gtest/gtest.h>

using namespace pelto::permissions;

namespace {

TEST(CodexRules, ReadsPrefixRuleCalls) {
    struct Case {
        const char *name;
        QString text;
        QStringList allow;
        QStringList ask;
        QStringList deny;
    };
    // Rows with three empty lists are calls that must add no rule at all. The "inside a comment"
    // row expects a rule, as calls are found by text search and a leading # makes no difference.
    const Case cases[] = {
        {"forbidden", R"(prefix_rule(pattern = ["rm"], decision = "forbidden"))", {}, {}, {"rm"}},
        {"single quotes", R"(prefix_rule(pattern = ['rm'], decision = 'forbidden'))", {}, {}, {"rm"}},
        {"alternatives",
         R"(prefix_rule(decision="prompt", pattern=["git", ["push", "pull"]]))",
         {},
         {"git push", "git pull"},
         {}},
        {"allow, trailing comma",
         "prefix_rule(\n  pattern = [\"npm\", \"run\", \"build\",],\n  decision = \"allow\",\n)",
         {"npm run build"},
         {},
         {}},
        {"inside a comment", R"(# prefix_rule(pattern = ["ls"], decision = "allow"))", {"ls"}, {}, {}},
        {"no decision", R"(prefix_rule(pattern = ["ls"]))", {}, {}, {}},
        {"unknown decision", R"(prefix_rule(pattern = ["ls"], decision = "deny"))", {}, {}, {}},
        {"nested twice", R"(prefix_rule(pattern = ["a", [["b"]]], decision = "allow"))", {}, {}, {}},
        {"number", R"(prefix_rule(pattern = ["a", 1], decision = "allow"))", {}, {}, {}},
        {"unquoted name", R"(prefix_rule(pattern = [a], decision = "allow"))", {}, {}, {}},
        {"token with a space", R"(prefix_rule(pattern = ["npm", "run build"], decision = "allow"))", {}, {}, {}},
        {"empty pattern", R"(prefix_rule(pattern = [], decision = "allow"))", {}, {}, {}},
        {"unbalanced", R"(prefix_rule(pattern = ["a"], decision = "allow")", {}, {}, {}},
        {"backslash", R"(prefix_rule(pattern = ["a\n"], decision = "allow"))", {"an"}, {}, {}},
        {"bracket in a string", R"~(prefix_rule(pattern = ["a)"], decision = "allow"))~", {"a)"}, {}, {}},
    };
    // The row's name is added to each check, since a failure would otherwise not tell which text
    // caused it.
    for (const Case &c : cases) {
        const CodexRules read = parseCodexRules(c.text);
        EXPECT_EQ(read.rules.allowPrefixes, c.allow) << c.name;
        EXPECT_EQ(read.rules.askCommands, c.ask) << c.name;
        EXPECT_EQ(read.rules.denyCommands, c.deny) << c.name;
    }
}

TEST(CodexRules, CombinationsStopAtSixtyFour) {
    // Two alternatives per element double the count each time, so the number of elements sets the
    // size: six give 64 combinations and seven give 128.
    const QString pair = R"(["a", "b"])";
    const auto call = [&](int elements) {
        QStringList parts;
        for (int i = 0; i < elements; ++i)
            parts.append(pair);
        return "prefix_rule(pattern = [" + parts.join(", ") + "], decision = \"allow\")";
    };
    const CodexRules six = parseCodexRules(call(6));
    EXPECT_EQ(six.rules.allowPrefixes.size(), 64);
    // First and last show the order too: earlier elements vary slowest, so the list runs from all
    // "a" to all "b".
    EXPECT_EQ(six.rules.allowPrefixes.first(), "a a a a a a");
    EXPECT_EQ(six.rules.allowPrefixes.last(), "b b b b b b");
    // Going over the limit drops the whole call rather than keeping its first 64 combinations.
    EXPECT_TRUE(parseCodexRules(call(7)).rules.allowPrefixes.isEmpty());
}

TEST(CodexRules, NamesTheLineOfEachSkippedCall) {
    const CodexRules read = parseCodexRules(
        "# rules\n"
        "prefix_rule(pattern = [\"ls\"], decision = \"allow\")\n"
        "prefix_rule(pattern = [\"rm\"])\n"
        "\n"
        "prefix_rule(pattern = [ls], decision = \"allow\")\n");
    EXPECT_EQ(read.rules.allowPrefixes, QStringList({"ls"}));
    // Stops the test on a wrong size, because the lines below index into the vector.
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_EQ(read.problems[0].line, 3);
    EXPECT_EQ(read.problems[0].why, "it has no decision");
    EXPECT_EQ(read.problems[1].line, 5);
    EXPECT_EQ(read.problems[1].why, "its pattern isn't a list of quoted words");
}

}  // namespace
