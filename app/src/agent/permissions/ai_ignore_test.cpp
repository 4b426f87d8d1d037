/*
 * Checks that ignore file text is split into patterns and that several texts become one set of
 * read and edit ask rules without repeats.
 */
#include "agent/permissions/ai_ignore.h"

#include <gtest/gtest.h>

using namespace pelto::permissions;

namespace {

TEST(AiIgnore, PatternsLeaveOutCommentsAndNegations) {
    // A lone carriage return ends a line too, so "secrets/" and "*.log" are two patterns; "
    // #spaced" survives because its "#" isn't the first character.
    EXPECT_EQ(parseIgnorePatterns("# notes\n!keep.txt\n\n   \n\\#hash\n\\!bang\n///build\n~backup\n"
                                  "  #spaced  \r\nsecrets/\r*.log\t\n"),
              QStringList({"#hash", "!bang", "/build", "./~backup", "#spaced", "secrets/", "*.log"}));
}

TEST(AiIgnore, EachPatternAsksOnceForReadingAndOnceForChanging) {
    const AgentCommandRules rules = aiIgnoreRules({".env\nbuild/\n", ".env\n"});
    EXPECT_EQ(rules.askPaths, (std::vector<ClaudePathRule>{{ClaudePathTool::read, ".env"},
                                                           {ClaudePathTool::read, "build/"},
                                                           {ClaudePathTool::edit, ".env"},
                                                           {ClaudePathTool::edit, "build/"}}));
    AgentCommandRules onlyAsk;
    onlyAsk.askPaths = rules.askPaths;
    // Comparing whole values shows that no list but askPaths was filled.
    EXPECT_EQ(rules, onlyAsk);
    EXPECT_TRUE(aiIgnoreRules({}).isEmpty());
}

}  // namespace
