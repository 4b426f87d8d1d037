#pragma once
// The Messages API request body for a generation request.

#include <QString>

#include "agent/llm/genkit/generate_request.h"
#include "shared/core/json.h"

namespace pelto::llm {

// Output limit of a request whose options give none.
inline constexpr int kAnthropicDefaultMaxTokens = 4096;

// Reasoning parts carry Anthropic's thinking blocks back in their metadata: {"signature": ...} for
// a thinking block, {"redactedThinking": ...} for a redacted one. A thinking block without its
// signature is not accepted by the API, so reasoning without one is not sent back.
inline constexpr char kSignatureKey[] = "signature";
inline constexpr char kRedactedThinkingKey[] = "redactedThinking";

// The streamed request body: model, max_tokens, system, messages, tools, tool_choice, thinking,
// output_config, temperature, stop_sequences, stream.
Json messagesRequestBody(const QString &modelId, const genkit::GenerateRequest &request);

}  // namespace pelto::llm
