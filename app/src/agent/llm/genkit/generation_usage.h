#pragma once
// The orchestration layer's usage record of one model response, as the provider reported it; a
// count the provider left out is 0.

#include <QtGlobal>

namespace pelto::genkit {

// For Anthropic models `inputTokens` leaves out the tokens read from or written to the prompt
// cache, which are counted apart.
struct GenerationUsage {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 thoughtsTokens = 0;   // reasoning tokens, where the provider counts them apart
    qint64 cacheReadTokens = 0;  // input tokens served from the provider's cache
    qint64 cacheWriteTokens = 0;

    bool operator==(const GenerationUsage &) const = default;
};

}  // namespace pelto::genkit
