/*
 * Turns the events of one streamed answer into live chunks and, at the end, into one finished
 * message. Each event goes through add in arrival order: deltas leave at once as chunks, while
 * finished items and the closing response are copied into two members. toResponse reads only those
 * members, so it belongs after the last event; called earlier it reports an interrupted answer.
 * Streamed deltas are not stored, so text whose item never finished appears in the chunks but not
 * in the message.
 */
#include "agent/llm/openai/response_event_stream.h"

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/openai/openai_responses_request.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::FinishReason;
using genkit::GenerateChunk;
using genkit::ModelError;
using genkit::Part;
using genkit::StatusCode;

GenerateChunk chunkOf(Part part) {
    GenerateChunk chunk;
    chunk.content.push_back(std::move(part));
    return chunk;
}

// Entries without text are skipped, so they leave no stray separator: parts "A" and "B" give "A",
// a blank line, "B". Without a summary array the result is empty text.
QString reasoningText(const Json &item) {
    QStringList texts;
    if (auto summary = item.find("summary"); summary != item.end() && summary->is_array())
        for (const Json &entry : *summary)
            if (auto text = textAt(entry, "text"))
                texts.append(*text);
    return texts.join(QStringLiteral("\n\n"));
}

// The arguments arrive as JSON text inside a string and need a parse of their own. Missing, empty
// or malformed text, or JSON that is no object such as "[1]", gives {}, so a tool request holds an
// object in every case.
Json argumentsOf(const Json &item) {
    const std::optional<QString> text = textAt(item, "arguments");
    if (!text || text->isEmpty())
        return Json::object();
    std::optional<Json> json = parseJson(text->toUtf8());
    return json && json->is_object() ? std::move(*json) : Json::object();
}

// Adds the parts of one output item behind those already there, which keeps the order of the
// answer. Item types other than the three below add nothing.
void appendPartsOf(const Json &item, std::vector<Part> &parts) {
    const QString type = textAt(item, "type").value_or(QString());
    if (type == QLatin1String("reasoning")) {
        // Added even when the summary text is empty, because the part also carries the item
        // itself.
        parts.push_back(Part::makeReasoning(reasoningText(item), Json{{kOpenAiReasoningItemKey, item}}));
    } else if (type == QLatin1String("message")) {
        auto content = item.find("content");
        if (content == item.end() || !content->is_array())
            return;
        for (const Json &entry : *content) {
            // An entry that is not usable output text may still hold a refusal, which is shown as
            // ordinary answer text.
            if (textAt(entry, "type") == QStringLiteral("output_text") && textAt(entry, "text"))
                parts.push_back(Part::makeText(*textAt(entry, "text")));
            else if (auto refusal = textAt(entry, "refusal"))
                parts.push_back(Part::makeText(*refusal));
        }
    } else if (type == QLatin1String("function_call")) {
        // A call without an id or name is kept with empty text in its place rather than dropped.
        parts.push_back(Part::makeToolRequest(textAt(item, "call_id").value_or(QString()),
                                              textAt(item, "name").value_or(QString()), argumentsOf(item)));
    }
}

// The code is looked up on the event itself first, then in its error object. An absent code equals
// none of the strings below and so ends as unknown.
StatusCode statusForCode(const Json &event) {
    std::optional<QString> code = textAt(event, "code");
    if (!code)
        if (const Json *error = objectAt(event, "error"))
            code = textAt(*error, "code");
    if (code == QStringLiteral("rate_limit_exceeded"))
        return StatusCode::resourceExhausted;
    if (code == QStringLiteral("server_error") || code == QStringLiteral("overloaded"))
        return StatusCode::unavailable;
    return StatusCode::unknown;
}

}  // namespace

// Event types not named here are ignored. When an event raises an error, chunks appended by
// earlier events stay in the vector.
void ResponseEventStream::add(const Json &event, std::vector<GenerateChunk> &chunks) {
    const QString type = textAt(event, "type").value_or(QString());
    if (type == QLatin1String("response.reasoning_summary_text.delta")) {
        if (auto delta = textAt(event, "delta"))
            chunks.push_back(chunkOf(Part::makeReasoning(*delta)));
    } else if (type == QLatin1String("response.reasoning_summary_part.added")) {
        // Summary parts are joined with a blank line in the whole answer; the stream shows the same.
        if (countAt(event, "summary_index").value_or(0) > 0)
            chunks.push_back(chunkOf(Part::makeReasoning(QStringLiteral("\n\n"))));
    } else if (type == QLatin1String("response.output_text.delta")) {
        if (auto delta = textAt(event, "delta"))
            chunks.push_back(chunkOf(Part::makeText(*delta)));
    } else if (type == QLatin1String("response.output_item.done")) {
        // A fallback for toResponse, which uses these items when the final response brings none.
        if (const Json *item = objectAt(event, "item"))
            finishedItems_.push_back(*item);
    } else if (type == QLatin1String("response.completed") || type == QLatin1String("response.incomplete")) {
        // Both endings are stored alike; toResponse tells them apart by the status inside the
        // response.
        if (const Json *response = objectAt(event, "response"))
            finalResponse_ = *response;
    } else if (type == QLatin1String("response.failed")) {
        if (const Json *response = objectAt(event, "response")) {
            std::optional<QString> message;
            if (const Json *error = objectAt(*response, "error"))
                message = textAt(*error, "message");
            throw ModelError(
                StatusCode::internal,
                QStringLiteral("OpenAI API error: ") + message.value_or(QStringLiteral("the response failed")),
                QString::fromUtf8(toJsonBytes(*response)));
        }
    } else if (type == QLatin1String("error")) {
        // The message may sit in a nested error object or on the event itself.
        auto error = event.find("error");
        const Json &source = error != event.end() ? *error : event;
        throw ModelError(statusForCode(event),
                         QStringLiteral("OpenAI API error: ") +
                             textAt(source, "message").value_or(QStringLiteral("the stream failed")),
                         QString::fromUtf8(toJsonBytes(event)));
    }
}

genkit::GenerateResponse ResponseEventStream::toResponse() const {
    std::vector<Json> items;
    if (finalResponse_)
        if (auto output = finalResponse_->find("output"); output != finalResponse_->end() && output->is_array())
            for (const Json &item : *output)
                if (item.is_object())
                    items.push_back(item);
    // Also covers a final response whose output is empty: two finished items followed by a
    // completed response with output [] still give the parts of both.
    if (items.empty())
        items = finishedItems_;

    genkit::Message message{genkit::Role::model, {}};
    for (const Json &item : items)
        appendPartsOf(item, message.content);

    genkit::GenerateResponse response;
    response.message = std::move(message);
    // What had finished is still returned, but without usage or raw data.
    if (!finalResponse_) {
        response.finishReason = FinishReason::interrupted;
        return response;
    }
    const std::optional<QString> status = textAt(*finalResponse_, "status");
    std::optional<QString> reason;
    if (const Json *details = objectAt(*finalResponse_, "incomplete_details"))
        reason = textAt(*details, "reason");
    // The reason counts only together with the status incomplete: with max_output_tokens it gives
    // length, with content_filter blocked, and with another reason other.
    if (!status)
        response.finishReason = FinishReason::interrupted;
    else if (*status == QLatin1String("completed"))
        response.finishReason = FinishReason::stop;
    else if (*status == QLatin1String("incomplete") && reason == QStringLiteral("max_output_tokens"))
        response.finishReason = FinishReason::length;
    else if (*status == QLatin1String("incomplete") && reason == QStringLiteral("content_filter"))
        response.finishReason = FinishReason::blocked;
    else
        response.finishReason = FinishReason::other;
    response.finishMessage = reason.value_or(QString());
    if (const Json *usage = objectAt(*finalResponse_, "usage"))
        response.usage = responsesUsage(*usage);
    response.raw = *finalResponse_;
    return response;
}

// Absent counts read as zero. The reasoning and cached counts are copied as reported and not
// subtracted from the output and input totals.
genkit::GenerationUsage responsesUsage(const Json &usage) {
    genkit::GenerationUsage u;
    u.inputTokens = countAt(usage, "input_tokens").value_or(0);
    u.outputTokens = countAt(usage, "output_tokens").value_or(0);
    if (const Json *details = objectAt(usage, "output_tokens_details"))
        u.thoughtsTokens = countAt(*details, "reasoning_tokens").value_or(0);
    if (const Json *details = objectAt(usage, "input_tokens_details"))
        u.cacheReadTokens = countAt(*details, "cached_tokens").value_or(0);
    return u;
}

}  // namespace pelto::llm
