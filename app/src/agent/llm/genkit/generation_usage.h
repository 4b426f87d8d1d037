#pragma once
// The orchestration layer's usage record of one model response, as the provider reported it.

#include <QtGlobal>
#include <optional>

namespace pelto::genkit {

struct GenerationUsage {
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> thoughtsTokens;       // reasoning tokens, where the provider counts them apart
    std::optional<qint64> cachedContentTokens;  // input tokens served from the provider's cache

    bool operator==(const GenerationUsage &) const = default;
};

}  // namespace pelto::genkit
