#include "agent/llm/genkit/model.h"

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

}  // namespace pelto::genkit
