#pragma once
// Turns the event-stream body of a model answer into the chunks an assembler makes of its JSON
// events. Every streaming plug-in reads its body the same way: events decoded as they arrive, the
// chunks of each batch handed on before a failure in that batch (an error event, malformed bytes)
// is raised, and the request's stop signal looked at after every chunk.

#include <functional>
#include <memory>
#include <qcoro/qcoroasyncgenerator.h>

#include "agent/llm/genkit/generate_response.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/llm/http/http_response.h"
#include "shared/core/json.h"

namespace pelto::llm {

// Takes one JSON object event and appends the chunks it gives; may throw to fail the answer.
using EventAssembler = std::function<void(const Json &event, std::vector<genkit::GenerateChunk> &chunks)>;

// Events whose data is not a JSON object are skipped. Raises RequestCancelledError once `cancel` is set.
QCoro::AsyncGenerator<genkit::GenerateChunk> chunksOfEvents(HttpResponse response, EventAssembler add,
                                                            std::shared_ptr<CancelToken> cancel);

// What a streaming plug-in makes of an answer: the failure for an error status (given at most the
// first megabyte of the body), the chunks of each JSON event, and the whole answer at the end.
struct AnswerReader {
    std::function<genkit::ModelError(int status, const QByteArray &body)> errorFor;
    EventAssembler add;
    std::function<genkit::GenerateResponse()> finish;
};

// The chunks of a model server's answer, read by `reader`; once the events end, the whole answer
// is written to `out`. Raises RequestCancelledError once `cancel` is set.
QCoro::AsyncGenerator<genkit::GenerateChunk> answerChunks(HttpResponse response, AnswerReader reader,
                                                          std::shared_ptr<CancelToken> cancel,
                                                          std::shared_ptr<genkit::GenerateResponse> out);

// Reads at most `limit` bytes of a body (an error answer, which only goes into a message).
QCoro::Task<QByteArray> readAtMost(ByteStream &body, qsizetype limit);

// Raises RequestCancelledError when the token is set.
void throwIfCancelled(const std::shared_ptr<CancelToken> &cancel);

}  // namespace pelto::llm
