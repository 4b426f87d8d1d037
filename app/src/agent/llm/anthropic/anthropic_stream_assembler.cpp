/*
 * Folds the events of one answer into blocks kept by their index, handing out chunks on the way. A
 * block start creates the entry, deltas append to it, and a stop completes the input of a client
 * tool call; text and reasoning are passed on at once, tool calls only when complete. Message
 * events supply the id, stop reason and usage. toResponse() then reads this state without changing
 * it and builds the answer twice: as neutral parts for the program and as raw JSON in the API's
 * own form. Events must be added in the order they arrived.
 */
#include "agent/llm/anthropic/anthropic_stream_assembler.h"

#include "agent/llm/anthropic/anthropic_request.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::GenerateChunk;
using genkit::Part;

QString textOf(const Json &object, const char *key) { return textAt(object, key).value_or(QString()); }

qint64 countOf(const Json &usage, const char *key) { return countAt(usage, key).value_or(0); }

// Gives -1 when the index is missing or not an integer. onBlockStart stores no negative index, so
// a lookup with -1 finds no block and the event is ignored.
qint64 indexOf(const Json &event) {
    auto it = event.find("index");
    return it != event.end() && it->is_number_integer() ? it->get<qint64>() : -1;
}

GenerateChunk chunkOf(Part part) {
    GenerateChunk chunk;
    chunk.content.push_back(std::move(part));
    return chunk;
}

// Maps the error names sent inside a stream. By then the HTTP status has already been a success,
// so the name is the only clue to the kind of failure.
genkit::StatusCode statusForErrorType(const QString &type) {
    using genkit::StatusCode;
    static const std::pair<const char *, StatusCode> statuses[] = {
        {"overloaded_error", StatusCode::unavailable},
        {"rate_limit_error", StatusCode::resourceExhausted},
        {"api_error", StatusCode::internal},
        {"invalid_request_error", StatusCode::invalidArgument},
        {"request_too_large", StatusCode::invalidArgument},
        {"authentication_error", StatusCode::unauthenticated},
        {"permission_error", StatusCode::permissionDenied},
        {"not_found_error", StatusCode::notFound},
        {"timeout_error", StatusCode::deadlineExceeded},
    };
    for (const auto &[name, status] : statuses)
        if (type == QLatin1String(name))
            return status;
    return StatusCode::unknown;
}

}  // namespace

void AnthropicStreamAssembler::add(const Json &event, std::vector<GenerateChunk> &chunks) {
    const QString type = textOf(event, "type");
    if (type == QLatin1String("content_block_delta")) {
        onBlockDelta(event, chunks);
    } else if (type == QLatin1String("content_block_start")) {
        onBlockStart(event, chunks);
    } else if (type == QLatin1String("content_block_stop")) {
        onBlockStop(event, chunks);
    } else if (type == QLatin1String("message_start")) {
        if (auto it = event.find("message"); it != event.end() && it->is_object()) {
            // Kept whole as the base of the raw answer; toResponse() later overwrites its content,
            // stop fields and usage.
            message_ = *it;
            if (auto usage = it->find("usage"); usage != it->end() && usage->is_object())
                readUsage(*usage);
        }
    } else if (type == QLatin1String("message_delta")) {
        onMessageDelta(event, chunks);
    } else if (type == QLatin1String("error")) {
        // Without a nested error object the event itself is read. Its type is then "error", which
        // isn't in the table, so the status becomes unknown.
        const Json error = event.contains("error") && event.at("error").is_object() ? event.at("error") : event;
        QString message = textOf(error, "message");
        if (message.isEmpty())
            message = QStringLiteral("the stream failed");
        throw genkit::ModelError(statusForErrorType(textOf(error, "type")),
                                 QStringLiteral("Anthropic API error: ") + message,
                                 QString::fromUtf8(toJsonBytes(event)));
    }
    // ping, message_stop and event types added later carry nothing to assemble.
}

void AnthropicStreamAssembler::onBlockStart(const Json &event, std::vector<GenerateChunk> &chunks) {
    auto it = event.find("content_block");
    const qint64 index = indexOf(event);
    if (it == event.end() || !it->is_object() || index < 0)
        return;
    Block block;
    block.type = textOf(*it, "type");
    block.start = *it;
    // A thinking block has its text under "thinking", not "text". Both kinds share one field, so
    // later deltas append the same way.
    block.text = textOf(*it, block.type == QLatin1String("thinking") ? "thinking" : "text");
    block.signature = textOf(*it, "signature");
    block.data = textOf(*it, "data");
    block.id = textOf(*it, "id");
    block.name = textOf(*it, "name");
    // Text already in the start event is handed out too, so the chunks joined together equal the
    // block's full text.
    if (block.type == QLatin1String("text") && !block.text.isEmpty())
        chunks.push_back(chunkOf(Part::makeText(block.text)));
    else if (block.type == QLatin1String("thinking") && !block.text.isEmpty())
        chunks.push_back(chunkOf(Part::makeReasoning(block.text)));
    // A second start with the same index replaces the first block.
    blocks_[index] = std::move(block);
}

void AnthropicStreamAssembler::onBlockDelta(const Json &event, std::vector<GenerateChunk> &chunks) {
    // A delta for a block that never started is ignored, as there is nothing to append it to.
    auto found = blocks_.find(indexOf(event));
    auto delta = event.find("delta");
    if (found == blocks_.end() || delta == event.end() || !delta->is_object())
        return;
    Block &block = found->second;
    const QString type = textOf(*delta, "type");
    if (type == QLatin1String("text_delta")) {
        const QString text = textOf(*delta, "text");
        block.text += text;
        if (!text.isEmpty())
            chunks.push_back(chunkOf(Part::makeText(text)));
    } else if (type == QLatin1String("thinking_delta")) {
        const QString text = textOf(*delta, "thinking");
        block.text += text;
        if (!text.isEmpty())
            chunks.push_back(chunkOf(Part::makeReasoning(text)));
    } else if (type == QLatin1String("signature_delta")) {
        // Signatures give no chunk; they reach the caller in the reasoning part's metadata at the
        // end.
        block.signature += textOf(*delta, "signature");
    } else if (type == QLatin1String("input_json_delta")) {
        // A piece is rarely valid JSON by itself: {"city": "Os and lo"} only parse once joined. So
        // the bytes are collected here and parsed in inputOf(), and no chunk is given yet.
        if (auto partial = delta->find("partial_json"); partial != delta->end() && partial->is_string()) {
            const std::string &piece = partial->get_ref<const std::string &>();
            block.inputJson.append(piece.data(), static_cast<qsizetype>(piece.size()));
        }
    } else if (type == QLatin1String("citations_delta")) {
        if (auto citation = delta->find("citation"); citation != delta->end())
            block.citations.push_back(*citation);
    }
}

// Only client tool calls need work at their stop. The parsed input is stored in the block, so
// toResponse() later reports the same input as the chunk given here.
void AnthropicStreamAssembler::onBlockStop(const Json &event, std::vector<GenerateChunk> &chunks) {
    auto found = blocks_.find(indexOf(event));
    if (found == blocks_.end() || found->second.type != QLatin1String("tool_use"))
        return;
    Block &block = found->second;
    block.input = inputOf(block);
    chunks.push_back(chunkOf(Part::makeToolRequest(block.id, block.name, block.input)));
}

// With no pieces, or with pieces cut off halfway such as {"a":, the result is the start event's
// input if that is an object, else {}. The result is an object in every case.
Json AnthropicStreamAssembler::inputOf(const Block &block) {
    // Pieces that don't decode to an object count as none: the input the block started with stands.
    if (!block.inputJson.isEmpty())
        if (std::optional<Json> input = parseJson(block.inputJson); input && input->is_object())
            return std::move(*input);
    auto startInput = block.start.find("input");
    return startInput != block.start.end() && startInput->is_object() ? *startInput : Json::object();
}

void AnthropicStreamAssembler::onMessageDelta(const Json &event, std::vector<GenerateChunk> &chunks) {
    if (auto delta = event.find("delta"); delta != event.end() && delta->is_object()) {
        if (auto reason = delta->find("stop_reason"); reason != delta->end() && reason->is_string())
            stopReason_ = reason->get<QString>();
        if (auto sequence = delta->find("stop_sequence"); sequence != delta->end())
            stopSequence_ = *sequence;
    }
    if (auto usage = event.find("usage"); usage != event.end() && usage->is_object()) {
        readUsage(*usage);
        GenerateChunk chunk;
        // The chunk carries merged totals, not the change since the last one. If message_start
        // gave 25 input and 1 output tokens and this event says 15 output tokens, the chunk says
        // 25 and 15. Readers must replace earlier numbers, not add to them.
        chunk.usage = this->usage();
        chunks.push_back(std::move(chunk));
    }
}

void AnthropicStreamAssembler::readUsage(const Json &usage) {
    // Later events repeat or update the counts of earlier ones; the latest value of each wins.
    for (const auto &item : usage.items())
        if (!item.value().is_null())
            usage_[item.key()] = item.value();
    // Tells an answer without usage from one whose counts are zero; toResponse() sets usage only
    // in the second case.
    sawUsage_ = true;
}

genkit::GenerationUsage AnthropicStreamAssembler::usage() const {
    genkit::GenerationUsage u;
    u.inputTokens = countOf(usage_, "input_tokens");
    u.outputTokens = countOf(usage_, "output_tokens");
    u.cacheReadTokens = countOf(usage_, "cache_read_input_tokens");
    u.cacheWriteTokens = countOf(usage_, "cache_creation_input_tokens");
    return u;
}

// Rebuilds a block in the API's form. The types put together from deltas are written from the
// collected fields, because their start event holds only the opening state.
Json AnthropicStreamAssembler::blockJson(const Block &block) const {
    if (block.type == QLatin1String("text")) {
        Json j = {{"type", "text"}, {"text", block.text}};
        if (!block.citations.empty())
            j["citations"] = block.citations;
        return j;
    }
    if (block.type == QLatin1String("thinking"))
        return Json{{"type", "thinking"}, {"thinking", block.text}, {"signature", block.signature}};
    if (block.type == QLatin1String("tool_use"))
        return Json{{"type", "tool_use"}, {"id", block.id}, {"name", block.name}, {"input", block.input}};
    // Redacted thinking and the results of server tools arrive whole. A server tool's own call
    // (web fetch, code execution) gets its input in pieces like a client tool's; the whole input
    // goes into the saved answer, since a replayed turn hands that block back to the server.
    Json j = block.start;
    // Blocks that never had an input, such as redacted thinking, stay exactly as they came; adding
    // an empty input would change them.
    if (j.contains("input") || !block.inputJson.isEmpty())
        j["input"] = inputOf(block);
    return j;
}

// Can be called at any point of the stream. The message and the raw content are filled in the same
// pass, but differ: empty text and server tool blocks appear only in the raw content.
genkit::GenerateResponse AnthropicStreamAssembler::toResponse() const {
    genkit::GenerateResponse response;
    genkit::Message message;
    message.role = genkit::Role::model;
    Json content = Json::array();
    // The map is sorted by index, so blocks come out in the answer's order whatever order they
    // started in.
    for (const auto &[index, block] : blocks_) {
        content.push_back(blockJson(block));
        if (block.type == QLatin1String("text")) {
            if (!block.text.isEmpty())
                message.content.push_back(Part::makeText(block.text));
        } else if (block.type == QLatin1String("thinking")) {
            // Without a signature the metadata stays unset, and the request builder then leaves
            // this reasoning out of later turns.
            std::optional<Json> metadata;
            if (!block.signature.isEmpty())
                metadata = Json{{kSignatureKey, block.signature}};
            message.content.push_back(Part::makeReasoning(block.text, metadata));
        } else if (block.type == QLatin1String("redacted_thinking")) {
            // The text is empty because the content is encrypted; the data is kept only to be sent
            // back.
            message.content.push_back(Part::makeReasoning(QString(), Json{{kRedactedThinkingKey, block.data}}));
        } else if (block.type == QLatin1String("tool_use")) {
            message.content.push_back(Part::makeToolRequest(block.id, block.name, block.input));
        }
    }
    response.message = std::move(message);

    using genkit::FinishReason;
    // The stop reason comes near the end of the stream, in message_delta, so its absence means the
    // answer was cut short.
    if (!stopReason_) {
        response.finishReason = FinishReason::interrupted;
    } else {
        const QString &r = *stopReason_;
        // The API's own word is kept, since several reasons share one finish reason: both
        // "end_turn" and "tool_use" become stop.
        response.finishMessage = r;
        if (r == QLatin1String("end_turn") || r == QLatin1String("stop_sequence") || r == QLatin1String("tool_use"))
            response.finishReason = FinishReason::stop;
        else if (r == QLatin1String("max_tokens") || r == QLatin1String("model_context_window_exceeded"))
            response.finishReason = FinishReason::length;
        else if (r == QLatin1String("refusal"))
            response.finishReason = FinishReason::blocked;
        else if (r == QLatin1String("pause_turn"))
            response.finishReason = FinishReason::other;
        else
            response.finishReason = FinishReason::unknown;
    }
    if (sawUsage_)
        response.usage = usage();

    Json raw = message_;
    raw["content"] = std::move(content);
    // The key is written even without a reason, as null, which is how the API marks an unfinished
    // message.
    raw["stop_reason"] = stopReason_ ? Json(*stopReason_) : Json();
    raw["stop_sequence"] = stopSequence_;
    raw["usage"] = usage_;
    response.raw = std::move(raw);
    return response;
}

}  // namespace pelto::llm
