#include "shared/models/token_usage.h"

#include <QHash>

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json TokenUsage::toJson() const {
    Json json = recordObject(4);
    json["input"] = input;
    json["output"] = output;
    if (cacheRead > 0)
        json["cacheRead"] = cacheRead;
    if (cacheWrite > 0)
        json["cacheWrite"] = cacheWrite;
    return json;
}

TokenUsage TokenUsage::fromJson(const Json &json) {
    const RecordReader reader(json, "a token usage");
    return {reader.optionalTruncated("input").value_or(0), reader.optionalTruncated("output").value_or(0),
            reader.optionalTruncated("cacheRead").value_or(0), reader.optionalTruncated("cacheWrite").value_or(0)};
}

std::optional<TokenUsage> TokenUsage::fromGenkit(const std::optional<genkit::GenerationUsage> &usage,
                                                 AiProvider provider,
                                                 std::optional<std::pair<qint64, qint64>> cache) {
    if (!usage)
        return std::nullopt;
    const qint64 inputTokens = usage->inputTokens;
    const qint64 outputTokens = usage->outputTokens;
    const qint64 thoughts = provider == AiProvider::gemini ? usage->thoughtsTokens : 0;
    switch (provider) {
    case AiProvider::anthropic:
    case AiProvider::bedrock:
    case AiProvider::vertexAI: {
        const auto [read, written] = cache.value_or(std::pair<qint64, qint64>{0, 0});
        // Anthropic counts cached input apart from the rest; our input counts all of it.
        return TokenUsage{inputTokens + read + written, outputTokens, read, written};
    }
    default:
        return TokenUsage{inputTokens, outputTokens + thoughts, usage->cacheReadTokens, 0};
    }
}

TokenUsage TokenUsage::operator+(const TokenUsage &o) const {
    return {input + o.input, output + o.output, cacheRead + o.cacheRead, cacheWrite + o.cacheWrite};
}

size_t qHash(const TokenUsage &usage, size_t seed) {
    return qHashMulti(seed, usage.input, usage.output, usage.cacheRead, usage.cacheWrite);
}

}  // namespace pelto
