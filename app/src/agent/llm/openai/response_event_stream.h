#pragma once
// Assembles one streamed Responses API answer: reasoning summaries and text are passed on as they
// arrive; the whole answer is built from the final response's output items (or, when the stream
// ended without one, from the items that finished), each reasoning item kept whole for the next
// request.

#include <optional>
#include <vector>

#include "agent/llm/genkit/generate_response.h"
#include "shared/core/json.h"

namespace pelto::llm {

class ResponseEventStream {
public:
    // Takes one event; appends the chunks it gives. `response.failed` and `error` events raise a
    // model error.
    void add(const Json &event, std::vector<genkit::GenerateChunk> &chunks);

    genkit::GenerateResponse toResponse() const;

private:
    std::vector<Json> finishedItems_;
    std::optional<Json> finalResponse_;
};

// Token counts of a Responses `usage` object.
genkit::GenerationUsage responsesUsage(const Json &usage);

}  // namespace pelto::llm
