#pragma once
// The usage a provider reported for one response, as the chat records count it: input always
// includes the prompt cache's reads and writes, and reasoning tokens count as output.

#include <optional>

#include "agent/llm/cache_usage.h"
#include "agent/llm/genkit/generation_usage.h"
#include "shared/models/ai_provider.h"
#include "shared/models/token_usage.h"

namespace pelto::llm {

// `cache` is what the Anthropic request chain reads from the raw response; it counts only for the
// Anthropic family, whose input figure leaves the cache out.
std::optional<TokenUsage> chatTokenUsage(const std::optional<genkit::GenerationUsage> &usage, AiProvider provider,
                                         std::optional<CacheUsage> cache = std::nullopt);

}  // namespace pelto::llm
