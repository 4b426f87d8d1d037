#pragma once
// Turns the events of one streamed Messages answer into chunks as they come, and into the whole
// answer at the end.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "agent/llm/genkit/generate_response.h"
#include "shared/core/json.h"

namespace pelto::llm {

class AnthropicStreamAssembler {
public:
    // Takes one event; appends the chunks it gives (new text, new reasoning, a finished tool
    // request, the usage) to `chunks`. An `error` event raises a model error.
    void add(const Json &event, std::vector<genkit::GenerateChunk> &chunks);

    // The answer so far: blocks in their order, the stop reason, usage and the message as JSON.
    genkit::GenerateResponse toResponse() const;

private:
    struct Block {
        QString type;
        QString text;                 // text, thinking
        QString signature;            // thinking
        QString data;                 // redacted_thinking
        QString id, name;             // tool_use
        QByteArray inputJson;         // the input's pieces, of client and server tool blocks alike
        Json input = Json::object();  // tool_use, once it stopped
        Json start;                   // the block as it started (kept whole for server tool blocks)
        Json citations = Json::array();
    };

    void onBlockStart(const Json &event, std::vector<genkit::GenerateChunk> &chunks);
    void onBlockDelta(const Json &event, std::vector<genkit::GenerateChunk> &chunks);
    void onBlockStop(const Json &event, std::vector<genkit::GenerateChunk> &chunks);
    void onMessageDelta(const Json &event, std::vector<genkit::GenerateChunk> &chunks);
    void readUsage(const Json &usage);
    genkit::GenerationUsage usage() const;
    static Json inputOf(const Block &block);
    Json blockJson(const Block &block) const;

    Json message_ = Json::object();  // id, model, ... of message_start
    std::map<qint64, Block> blocks_;
    std::optional<QString> stopReason_;
    Json stopSequence_;
    Json usage_ = Json::object();
    bool sawUsage_ = false;
};

}  // namespace pelto::llm
