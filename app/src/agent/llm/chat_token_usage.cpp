/*
 * Maps one provider's usage figures onto a TokenUsage, choosing by provider how the cache and
 * thoughts counts are folded in; sums go through saturatingSum, and missing usage gives none even
 * when a cache is passed.
 */
#include "agent/llm/chat_token_usage.h"

#include "agent/llm/saturating_sum.h"

namespace pelto::llm {

std::optional<TokenUsage> chatTokenUsage(const std::optional<genkit::GenerationUsage> &usage, AiProvider provider,
                                         std::optional<CacheUsage> cache) {
    if (!usage)
        return std::nullopt;
    const qint64 inputTokens = usage->inputTokens;
    const qint64 outputTokens = usage->outputTokens;
    const qint64 thoughts = provider == AiProvider::gemini ? usage->thoughtsTokens : 0;
    switch (provider) {
    case AiProvider::anthropic:
    case AiProvider::bedrock:
    case AiProvider::vertexAI: {
        // Without a cache both counts are zero; usage->cacheReadTokens is not consulted here.
        const CacheUsage counted = cache.value_or(CacheUsage{});
        // Anthropic counts cached input apart from the rest; our input counts all of it.
        return TokenUsage{saturatingSum(saturatingSum(inputTokens, counted.read), counted.written), outputTokens,
                          counted.read, counted.written};
    }
    // Gemini output 5 with thoughts 7 gives 12.
    default:
        return TokenUsage{inputTokens, saturatingSum(outputTokens, thoughts), usage->cacheReadTokens, 0};
    }
}

}  // namespace pelto::llm
