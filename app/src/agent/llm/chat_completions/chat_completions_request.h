#pragma once
// The Chat Completions request body for a generation request, as OpenRouter, xAI, DeepSeek and
// OpenAI-compatible servers (a local model server, for instance) take it.

#include <QString>
#include <optional>

#include "agent/llm/genkit/generate_request.h"
#include "shared/core/json.h"

namespace pelto::llm {

// Request options of Chat Completions models in the JSON form a request's configuration carries:
// {"reasoningEffort": "low" | "medium" | "high"}, the key only when set.
struct ChatCompletionsOptions {
    std::optional<QString> reasoningEffort;

    Json toJson() const;
    static ChatCompletionsOptions fromJson(const Json &json);
};

// Some servers take the effort as `reasoning: {"effort": E}`, others as `reasoning_effort`.
enum class ReasoningForm { flatEffort, effortObject };

// model, messages, stream, stream_options, the reasoning effort, tools and tool_choice. Reasoning
// is never sent back in this format: the servers have no place for it.
Json chatCompletionsRequest(const QString &modelId, const genkit::GenerateRequest &request,
                            const ChatCompletionsOptions &options, ReasoningForm reasoningForm);

}  // namespace pelto::llm
