/*
 * Drives a streamed answer from HTTP status to finished response. For a good status, answerChunks
 * pulls from chunksOfEvents, which feeds body pieces to the SSE decoder, passes each JSON event to
 * the assembler callback and yields the resulting chunks. The callback and the finish function are
 * expected to share state, since finish is called only after the last event was added.
 */
#include "agent/llm/event_chunk_stream.h"

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/sse_decoder.h"

namespace pelto::llm {

using genkit::GenerateChunk;

namespace {

// An error answer only goes into a message; a server that sends more is not read further.
constexpr qsizetype kMaxErrorBody = 1024 * 1024;

}  // namespace

void throwIfCancelled(const std::shared_ptr<CancelToken> &cancel) {
    if (cancel && cancel->isCancelled())
        throw genkit::RequestCancelledError();
}

// Pieces arrive whole, so the text can overshoot before it is cut: with a limit of 10, two pieces
// of 6 make 12 bytes and 10 are returned. The body is held by reference and must outlive the task.
QCoro::Task<QByteArray> readAtMost(ByteStream &body, qsizetype limit) {
    QByteArray text;
    for (auto it = co_await body.begin(); it != body.end() && text.size() < limit; co_await ++it)
        text += *it;
    co_return text.left(limit);
}

QCoro::AsyncGenerator<GenerateChunk> chunksOfEvents(HttpResponse response, EventAssembler add,
                                                    std::shared_ptr<CancelToken> cancel) {
    SseDecoder decoder;
    std::vector<SseEvent> events;
    std::vector<GenerateChunk> chunks;
    // An error event or malformed bytes fail the answer, but only after the chunks of the events
    // before them were handed on, wherever the network happened to cut the stream.
    std::exception_ptr failure;
    std::exception_ptr malformed;
    // Stores an assembler's exception instead of letting it escape, so the caller can yield what
    // is already in chunks first. Later events of the same batch are dropped.
    auto take = [&](std::vector<SseEvent> &batch) {
        for (const SseEvent &event : batch) {
            const std::optional<Json> json = parseJson(event.data);
            if (!json || !json->is_object())
                continue;
            try {
                add(*json, chunks);
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        batch.clear();
    };
    for (auto it = co_await response.body.begin(); it != response.body.end(); co_await ++it) {
        try {
            decoder.feed(*it, events);
        } catch (const SseFormatError &) {
            malformed = std::current_exception();
        }
        take(events);
        for (GenerateChunk &chunk : chunks) {
            co_yield chunk;
            // The consumer may cancel while the generator is suspended at the yield, so the token
            // is checked on resuming.
            throwIfCancelled(cancel);
        }
        // The vector is reused for the next piece; without clearing, old chunks would be yielded
        // again.
        chunks.clear();
        if (failure || malformed)
            std::rethrow_exception(failure ? failure : malformed);
        // Covers pieces that gave no chunks, where the loop above never checks.
        throwIfCancelled(cancel);
    }
    try {
        // The end of the body can still release events or reveal bad bytes, so the same take,
        // yield and rethrow order follows.
        decoder.finish(events);
    } catch (const SseFormatError &) {
        malformed = std::current_exception();
    }
    take(events);
    for (GenerateChunk &chunk : chunks)
        co_yield chunk;
    if (failure || malformed)
        std::rethrow_exception(failure ? failure : malformed);
}

QCoro::AsyncGenerator<GenerateChunk> answerChunks(HttpResponse response, AnswerReader reader,
                                                  std::shared_ptr<CancelToken> cancel,
                                                  std::shared_ptr<genkit::GenerateResponse> out) {
    if (response.status >= 300) {
        const QByteArray body = co_await readAtMost(response.body, kMaxErrorBody);
        throw reader.errorFor(response.status, body);
    }
    // Only the add member is moved out; reader.finish is still needed below.
    auto chunks = chunksOfEvents(std::move(response), std::move(reader.add), std::move(cancel));
    // An exception or a consumer that stops early leaves this loop before out is written, so out
    // is filled only after a complete run.
    for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
        co_yield *it;
    *out = reader.finish();
}

}  // namespace pelto::llm
