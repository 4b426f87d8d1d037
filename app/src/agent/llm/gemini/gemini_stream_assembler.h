#pragma once
// Assembles one streamed Gemini answer. Each event is a whole GenerateContentResponse holding the
// next pieces of the first candidate: thought text, answer text and whole function calls (Gemini
// sends a call complete in one part, never split), each possibly signed.

#include <optional>
#include <vector>

#include "agent/llm/genkit/generate_response.h"
#include "agent/llm/genkit/model_error.h"
#include "shared/core/json.h"

namespace pelto::llm {

class GeminiStreamAssembler {
public:
    // Takes one event; appends the chunks it gives (reasoning, text, tool requests, usage). An
    // event carrying an `error` raises a model error.
    void add(const Json &event, std::vector<genkit::GenerateChunk> &chunks);

    // A prompt the provider blocked gives a failed response whose finish message is the
    // provider's reason as sent.
    genkit::GenerateResponse toResponse() const;

private:
    void addPart(const Json &part, std::vector<genkit::GenerateChunk> &chunks);

    std::vector<genkit::Part> parts_;  // text and reasoning pieces merged where they follow each other
    std::optional<QString> finishReason_;
    std::optional<QString> blockReason_;  // the provider refused the prompt itself
    QString blockFeedback_;
    std::optional<Json> usage_;
    int toolCalls_ = 0;
};

// Token counts of a `usageMetadata` object; the input counts what server-side tools added to the
// prompt.
genkit::GenerationUsage geminiUsage(const Json &usage);

// The model error of an `error` object ({"code", "message", "status"}) of an answer or event.
genkit::ModelError geminiError(const Json &error, std::optional<int> httpStatus, const QString &details);

}  // namespace pelto::llm
