#pragma once
// A model behind the orchestration layer, and the plug-ins that provide models under a namespace.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/generate_request.h"
#include "agent/llm/genkit/generate_response.h"

namespace pelto::genkit {

// One streamed generation. Iterate `chunks()` to receive the answer as it arrives; once the
// iteration ended without a failure, `response()` holds the whole answer. Failures (model errors,
// transport errors, RequestCancelledError) raise at the step of the iteration that meets them. To stop
// early, cancel the request's token or simply drop the stream: either closes the connection.
class GenerateStream {
public:
    GenerateStream(QCoro::AsyncGenerator<GenerateChunk> chunks, std::shared_ptr<GenerateResponse> response)
        : chunks_(std::move(chunks)), response_(std::move(response)) {}

    QCoro::AsyncGenerator<GenerateChunk> &chunks() { return chunks_; }
    const GenerateResponse &response() const { return *response_; }

private:
    QCoro::AsyncGenerator<GenerateChunk> chunks_;
    std::shared_ptr<GenerateResponse> response_;
};

class Model {
public:
    virtual ~Model() = default;
    virtual QString name() const = 0;  // "<namespace>/<model id>"
    virtual GenerateStream generate(GenerateRequest request) = 0;
};

// Runs a generation to its end, handing each chunk to `onChunk` (when given) as it arrives.
QCoro::Task<GenerateResponse> generate(Model &model, GenerateRequest request,
                                       std::function<void(const GenerateChunk &)> onChunk = {});

// Runs a generation that must be over within `limit` (none: no limit of its own); the network's own
// limits restart on every byte, so they cannot bound a whole answer. None when the limit ended it.
QCoro::Task<std::optional<GenerateResponse>> generateWithin(Model &model, GenerateRequest request,
                                                            std::optional<std::chrono::milliseconds> limit);

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual QString name() const = 0;  // the namespace of its models
    // The model of that id (without the namespace), or null when the plug-in has none of that name.
    virtual std::shared_ptr<Model> resolveModel(const QString &modelId) = 0;
};

}  // namespace pelto::genkit
