#pragma once
// What comes back from a model: chunks while it streams, then the whole answer.

#include <QString>
#include <exception>
#include <optional>
#include <vector>

#include "agent/llm/genkit/generation_usage.h"
#include "agent/llm/genkit/message.h"
#include "shared/core/json.h"

namespace pelto::genkit {

enum class FinishReason { stop, length, blocked, interrupted, other, unknown, failed };

// "stop", "length", "blocked", "interrupted", "other", "unknown", "failed".
QString finishReasonName(FinishReason reason);

// A piece of the answer as it arrives: new text, reasoning or a finished tool request, or the
// usage so far.
struct GenerateChunk {
    std::vector<Part> content;
    int index = 0;  // which message of the answer it belongs to
    std::optional<GenerationUsage> usage;

    QString text() const;       // the text parts joined
    QString reasoning() const;  // the reasoning parts joined
};

struct GenerateResponse {
    std::optional<Message> message;
    FinishReason finishReason = FinishReason::unknown;
    QString finishMessage;
    std::optional<GenerationUsage> usage;
    Json raw;                  // the provider's answer as one JSON value, when it has one
    std::exception_ptr error;  // what ended a failed answer

    // The text parts of the message joined.
    QString text() const;
};

// The response itself unless it failed; then its error, or a model error of status INTERNAL with
// the finish message ("The model request failed." when it has none).
const GenerateResponse &throwIfFailed(const GenerateResponse &response);

}  // namespace pelto::genkit
