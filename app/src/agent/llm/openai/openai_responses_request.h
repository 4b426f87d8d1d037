#pragma once
// The Responses API request body for a generation request. Requests are never stored by the
// server, so reasoning travels back inside the request: each reasoning item the server sent (with
// its encrypted content) rides in the reasoning part's metadata and returns at its place.

#include <QString>
#include <optional>

#include "agent/llm/genkit/generate_request.h"
#include "shared/core/json.h"

namespace pelto::llm {

// The metadata key of a reasoning part that holds the server's whole reasoning item.
inline constexpr char kOpenAiReasoningItemKey[] = "openaiReasoningItem";

// Request options in the JSON form a request's configuration carries: {"reasoningEffort",
// "reasoningSummary", "promptCacheKey"}, each only when set.
struct OpenAiResponsesOptions {
    std::optional<QString> reasoningEffort;
    std::optional<QString> reasoningSummary;
    std::optional<QString> promptCacheKey;

    Json toJson() const;
    static OpenAiResponsesOptions fromJson(const Json &json);
};

// model, input, stream, store, include, prompt_cache_key, reasoning, tools and tool_choice.
Json responsesRequest(const QString &modelId, const genkit::GenerateRequest &request,
                      const OpenAiResponsesOptions &options);

}  // namespace pelto::llm
