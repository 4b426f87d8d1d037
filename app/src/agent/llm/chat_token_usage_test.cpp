/*
 * Pins the figures chatTokenUsage gives for each provider branch, for missing usage, and for
 * counts near the qint64 limit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "agent/llm/chat_token_usage.h"

namespace pelto::llm {
namespace {

TEST(ChatTokenUsageTest, PerProvider) {
    const genkit::GenerationUsage usage{10, 5, 7, 4};
    const CacheUsage cache{100, 20};
    // Input is 10 + 100 read + 20 written = 130; the 4 cache reads in the usage itself are
    // ignored.
    EXPECT_EQ(chatTokenUsage(usage, AiProvider::anthropic, cache), (TokenUsage{130, 5, 100, 20}));
    EXPECT_EQ(chatTokenUsage(usage, AiProvider::bedrock, cache), (TokenUsage{130, 5, 100, 20}));
    EXPECT_EQ(chatTokenUsage(usage, AiProvider::vertexAI), (TokenUsage{10, 5, 0, 0}));
    // The passed cache is ignored for Gemini, so the 4 comes from the usage.
    EXPECT_EQ(chatTokenUsage(usage, AiProvider::gemini, cache), (TokenUsage{10, 12, 4, 0}));
    EXPECT_EQ(chatTokenUsage(usage, AiProvider::openAI), (TokenUsage{10, 5, 4, 0}));
    EXPECT_EQ(chatTokenUsage(genkit::GenerationUsage{}, AiProvider::xAI), (TokenUsage{0, 0, 0, 0}));
    EXPECT_EQ(chatTokenUsage(std::nullopt, AiProvider::anthropic, cache), std::nullopt);
}

TEST(ChatTokenUsageTest, HugeCountsSaturateInsteadOfWrapping) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const genkit::GenerationUsage huge{most, most - 1, 5, 0};
    EXPECT_EQ(chatTokenUsage(huge, AiProvider::anthropic, CacheUsage{1, most}), (TokenUsage{most, most - 1, 1, most}));
    // most - 1 plus 5 thoughts would overflow, so the output stops at most.
    EXPECT_EQ(chatTokenUsage(huge, AiProvider::gemini), (TokenUsage{most, most, 0, 0}));
}

}  // namespace
}  // namespace pelto::llm
