#pragma once
// The Generative Language API request body (generateContent and its streamed form) for a
// generation request. Gemini signs its thinking: a function call (or text) may carry a
// `thoughtSignature` that must come back with the same part in the next request, so the signature
// rides in the part's metadata.

#include <QString>
#include <optional>

#include "agent/llm/genkit/generate_request.h"
#include "shared/core/json.h"

namespace pelto::llm {

// The metadata key of a part that carries Gemini's thought signature.
inline constexpr char kThoughtSignatureKey[] = "thoughtSignature";

// Request options in the JSON form a request's configuration carries: {"maxOutputTokens",
// "temperature", "stopSequences", "thinkingBudget"}, each only when set.
struct GeminiOptions {
    std::optional<int> maxOutputTokens;
    std::optional<double> temperature;
    QStringList stopSequences;
    std::optional<int> thinkingBudget;
    // The provider's own Google Search tool, offered beside any functions.
    bool googleSearch = false;

    Json toJson() const;
    static GeminiOptions fromJson(const Json &json);
};

// systemInstruction, contents, tools, toolConfig, generationConfig.
Json geminiRequestBody(const genkit::GenerateRequest &request);

}  // namespace pelto::llm
