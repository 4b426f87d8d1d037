#pragma once
// Assembles one streamed Chat Completions answer from its chunks: text (a refusal included) and
// reasoning are passed on as they arrive; tool calls arrive in pieces keyed by an index (possibly
// interleaved, possibly out of order) and are put together for the whole answer at the end.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "agent/llm/genkit/generate_response.h"
#include "shared/core/json.h"

namespace pelto::llm {

class ChatCompletionStream {
public:
    // Takes one decoded chunk and appends the chunks it gives (new reasoning, new text). A chunk
    // carrying an `error` raises a model error.
    void add(const Json &chunk, std::vector<genkit::GenerateChunk> &chunks);

    // What arrived so far: reasoning, text, then the tool calls in index order; a stream that ended
    // without a finish reason was interrupted.
    genkit::GenerateResponse toResponse() const;

private:
    struct ToolCall {
        QString id;
        QString name;
        QByteArray arguments;
    };

    void addChoice(const Json &choice, std::vector<genkit::GenerateChunk> &chunks);
    // Some servers send `content` as a list of typed parts, with the reasoning as a part of its
    // own, instead of a text.
    void addContentParts(const Json &parts, std::vector<genkit::GenerateChunk> &chunks);
    void addText(const QString &text, std::vector<genkit::GenerateChunk> &chunks);
    void addReasoning(const QString &reasoning, std::vector<genkit::GenerateChunk> &chunks);
    void addToolCalls(const Json &calls);

    QString reasoning_;
    QString text_;
    std::map<qint64, ToolCall> toolCalls_;
    std::optional<QString> finishReason_;
    std::optional<Json> usage_;
};

// Token counts of a Chat Completions `usage` object. Some servers count reasoning only in the
// total, so when total minus prompt exceeds the completion count, that difference is the output.
genkit::GenerationUsage chatCompletionsUsage(const Json &usage);

}  // namespace pelto::llm
