/*
 * Drives a model's stream to its end and returns the whole answer, with or without a time limit.
 * The limited form wraps the plain one: a single-shot timer cancels the token placed in the
 * request, and a failure found after that cancel is reported as nullopt.
 */
#include "agent/llm/genkit/model.h"

#include <QTimer>

namespace pelto::genkit {

QCoro::Task<GenerateResponse> generate(Model &model, GenerateRequest request,
                                       std::function<void(const GenerateChunk &)> onChunk) {
    GenerateStream stream = model.generate(std::move(request));
    auto &chunks = stream.chunks();
    for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
        if (onChunk)
            onChunk(*it);
    co_return stream.response();
}

QCoro::Task<std::optional<GenerateResponse>> generateWithin(Model &model, GenerateRequest request,
                                                            std::optional<std::chrono::milliseconds> limit) {
    auto cancel = std::make_shared<llm::CancelToken>();
    // This run's own token takes the place of one already in the request.
    request.cancel = cancel;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, cancel.get(), &llm::CancelToken::cancel);
    if (limit)
        deadline.start(*limit);
    GenerateResponse response;
    try {
        QCoro::Task<GenerateResponse> generating = generate(model, std::move(request));
        response = co_await generating;
    } catch (const std::exception &) {
        // Without a cancel the failure is the model's own and goes on to the caller.
        if (!cancel->isCancelled())
            throw;
        co_return std::nullopt;
    }
    // A stopped stream may also end with its failure kept in the answer instead of raised.
    if (response.error && cancel->isCancelled())
        co_return std::nullopt;
    co_return response;
}

}  // namespace pelto::genkit
