/*
 * Turns the events of a streamed answer into chunks for immediate use and, in parallel, into one
 * complete response. Each call of add() appends chunks for the new pieces and updates the kept
 * state: merged parts, latest usage, finish reason and any block reason. toResponse() only reads
 * that state, so it gives the full answer once the last event has been added. An error event
 * throws from add() instead of being recorded.
 */
#include "agent/llm/gemini/gemini_stream_assembler.h"

#include "agent/llm/gemini/gemini_request.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/saturating_sum.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::FinishReason;
using genkit::GenerateChunk;
using genkit::Part;

GenerateChunk chunkOf(Part part) {
    GenerateChunk chunk;
    chunk.content.push_back(std::move(part));
    return chunk;
}

// Returns no value rather than an empty object when unsigned, because addPart takes the presence
// of metadata as the sign that a part is finished.
std::optional<Json> signatureOf(const Json &part) {
    if (auto signature = textAt(part, kThoughtSignatureKey))
        return Json{{kThoughtSignatureKey, *signature}};
    return std::nullopt;
}

// No reason means the stream ended before the provider closed the answer. A reason not listed
// here, such as MALFORMED_FUNCTION_CALL, becomes other.
FinishReason finishReasonOf(const std::optional<QString> &reason) {
    if (!reason)
        return FinishReason::interrupted;
    if (*reason == QLatin1String("STOP"))
        return FinishReason::stop;
    if (*reason == QLatin1String("MAX_TOKENS"))
        return FinishReason::length;
    static const char *const blocked[] = {"SAFETY", "RECITATION",  "BLOCKLIST", "PROHIBITED_CONTENT",
                                          "SPII",   "IMAGE_SAFETY"};
    for (const char *name : blocked)
        if (*reason == QLatin1String(name))
            return FinishReason::blocked;
    return FinishReason::other;
}

}  // namespace

// The status name in the error body takes precedence over the HTTP status, and unknown is the last
// resort. A 401 body without "status" is therefore still classified by its HTTP code.
genkit::ModelError geminiError(const Json &error, std::optional<int> httpStatus, const QString &details) {
    const QString message = textAt(error, "message").value_or(details);
    std::optional<genkit::StatusCode> status;
    if (auto name = textAt(error, "status"))
        status = genkit::statusFromName(*name);
    if (!status && httpStatus)
        status = genkit::statusForHttpStatus(*httpStatus);
    const QString text = httpStatus ? QStringLiteral("Gemini API error (%1): %2").arg(*httpStatus).arg(message)
                                    : QStringLiteral("Gemini API error: %1").arg(message);
    return genkit::ModelError(status.value_or(genkit::StatusCode::unknown), text, details);
}

void GeminiStreamAssembler::add(const Json &event, std::vector<GenerateChunk> &chunks) {
    // Checked before anything else, so an error event changes no state and adds no chunk; what
    // earlier events gave stays as it was.
    if (const Json *error = objectAt(event, "error"))
        throw geminiError(*error, std::nullopt, QString::fromUtf8(toJsonBytes(event)));
    // Replaces the earlier counts instead of adding to them, so the response reports those of the
    // last event that had any.
    if (const Json *usage = objectAt(event, "usageMetadata"))
        usage_ = *usage;
    auto candidates = event.find("candidates");
    if (candidates != event.end() && candidates->is_array() && !candidates->empty()) {
        const Json &candidate = candidates->front();
        if (const Json *content = objectAt(candidate, "content"))
            if (auto parts = content->find("parts"); parts != content->end() && parts->is_array())
                for (const Json &part : *parts)
                    if (part.is_object())
                        addPart(part, chunks);
        if (auto reason = textAt(candidate, "finishReason"))
            finishReason_ = *reason;
    }
    if (const Json *feedback = objectAt(event, "promptFeedback"))
        if (auto reason = textAt(*feedback, "blockReason")) {
            blockReason_ = *reason;
            blockFeedback_ = QString::fromUtf8(toJsonBytes(*feedback));
        }
    // usage_ outlives its event, so the event is checked again; otherwise later events without
    // counts would send the old ones as new chunks.
    if (usage_ && objectAt(event, "usageMetadata")) {
        GenerateChunk chunk;
        chunk.usage = geminiUsage(*usage_);
        chunks.push_back(std::move(chunk));
    }
}

void GeminiStreamAssembler::addPart(const Json &part, std::vector<GenerateChunk> &chunks) {
    if (const Json *call = objectAt(part, "functionCall")) {
        const Json *args = objectAt(*call, "args");
        // Gemini often sends no id; a numbered one ties the response to its call in the next turn.
        QString ref = textAt(*call, "id").value_or(QString());
        // The counter also advances for calls that bring their own id: if the first call has one
        // and the second does not, the second becomes "call_1".
        if (ref.isEmpty())
            ref = QStringLiteral("call_%1").arg(toolCalls_);
        ++toolCalls_;
        Part request =
            Part::makeToolRequest(ref, textAt(*call, "name").value_or(QString()), args ? *args : Json::object());
        request.metadata = signatureOf(part);
        parts_.push_back(request);
        chunks.push_back(chunkOf(std::move(request)));
        return;
    }
    const std::optional<QString> text = textAt(part, "text");
    if (!text)
        return;
    const bool thought = part.value("thought", false) == true;
    const std::optional<Json> signature = signatureOf(part);
    // The chunk carries only the new piece, without its signature, which is kept in parts_ alone.
    // An empty piece gives no chunk but can still bring a signature.
    if (!text->isEmpty())
        chunks.push_back(chunkOf(thought ? Part::makeReasoning(*text) : Part::makeText(*text)));
    // Pieces of one kind in a row are one part; a signature, which comes on the last piece, ends it.
    const Part::Kind kind = thought ? Part::Kind::reasoning : Part::Kind::text;
    // With text pieces "a", "b" (signed) and "c", the first two become one signed part "ab"; its
    // metadata then stops "c" from joining, so "c" starts a new part.
    if (!parts_.empty() && parts_.back().kind == kind && !parts_.back().metadata) {
        (thought ? parts_.back().reasoning : parts_.back().text) += *text;
        parts_.back().metadata = signature;
    } else if (!text->isEmpty() || signature) {
        parts_.push_back(thought ? Part::makeReasoning(*text, signature) : Part::makeText(*text));
        if (!thought)
            parts_.back().metadata = signature;
    }
}

// The finish message is the provider's reason word unchanged, which keeps it visible even where
// the enum only says other.
genkit::GenerateResponse GeminiStreamAssembler::toResponse() const {
    genkit::GenerateResponse response;
    response.message = genkit::Message{genkit::Role::model, parts_};
    response.finishReason = finishReasonOf(finishReason_);
    response.finishMessage = finishReason_.value_or(QString());
    if (usage_)
        response.usage = geminiUsage(*usage_);
    if (blockReason_) {
        // A blocked prompt gets no answer at all: ending it like a reply would show the user an
        // empty answer and no reason, and asking again would only be blocked again.
        response.finishReason = FinishReason::failed;
        response.finishMessage = *blockReason_;
        const QString sentence = blockReason_->isEmpty()
                                     ? QStringLiteral("Gemini blocked the prompt.")
                                     : QStringLiteral("Gemini blocked the prompt (%1).").arg(*blockReason_);
        // The error is stored in the response, not thrown here. Its details hold the whole
        // promptFeedback object as JSON.
        response.error =
            std::make_exception_ptr(genkit::ModelError(genkit::StatusCode::invalidArgument, sentence, blockFeedback_));
    }
    return response;
}

genkit::GenerationUsage geminiUsage(const Json &usage) {
    genkit::GenerationUsage u;
    u.inputTokens = countAt(usage, "promptTokenCount").value_or(0);
    u.outputTokens = countAt(usage, "candidatesTokenCount").value_or(0);
    u.thoughtsTokens = countAt(usage, "thoughtsTokenCount").value_or(0);
    u.cacheReadTokens = countAt(usage, "cachedContentTokenCount").value_or(0);
    // What server-side tools (search, code execution) put before the model is read as input and
    // billed so, but counted apart from the prompt. The total includes it; a total that leaves no
    // room for it means it is already inside the prompt count.
    const qint64 toolUse = countAt(usage, "toolUsePromptTokenCount").value_or(0);
    const std::optional<qint64> total = countAt(usage, "totalTokenCount");
    const qint64 counted =
        saturatingSum(saturatingSum(u.inputTokens, toolUse), saturatingSum(u.outputTokens, u.thoughtsTokens));
    // With prompt 11, tools 312, answer 19 and thoughts 44, counted is 386; a total of 386 has
    // room, so the input becomes 323. With prompt 110, tools 100, answer 5 and total 115, counted
    // is 215, so the input stays 110.
    if (toolUse > 0 && (!total || *total >= counted))
        u.inputTokens = saturatingSum(u.inputTokens, toolUse);
    return u;
}

}  // namespace pelto::llm
