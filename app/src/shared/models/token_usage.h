#pragma once
// Tokens of model requests: input (cache reads and writes included), output and the prompt cache.

#include <optional>
#include <utility>

#include "agent/llm/genkit/generation_usage.h"
#include "shared/core/json.h"
#include "shared/models/ai_provider.h"

namespace pelto {

struct TokenUsage {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;

    Json toJson() const;
    // Throws RecordFormatException when a count is present but not a number.
    static TokenUsage fromJson(const Json &json);

    // The usage of one request. `cache` is the (read, written) cache count that the Anthropic request
    // chain reads from the raw response; it counts only for the Anthropic family.
    static std::optional<TokenUsage> fromGenkit(const std::optional<genkit::GenerationUsage> &usage,
                                                AiProvider provider,
                                                std::optional<std::pair<qint64, qint64>> cache = std::nullopt);

    TokenUsage operator+(const TokenUsage &other) const;
    bool operator==(const TokenUsage &) const = default;
};

size_t qHash(const TokenUsage &usage, size_t seed = 0);

}  // namespace pelto
