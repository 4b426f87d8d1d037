/*
 * Gathers the text or reasoning of an answer from its parts and turns a failed answer into an
 * exception. Chunks and whole responses read their parts through the same helper, so both filter
 * and join alike. A response reports failure as data, and throwIfFailed is the step that raises
 * it.
 */
#include "agent/llm/genkit/generate_response.h"

#include "agent/llm/genkit/model_error.h"

namespace pelto::genkit {

namespace {

// Joins in part order with no separator: text "Hel", a reasoning part and text "lo" give "Hello"
// for Kind::text. Any kind other than text reads the reasoning field.
QString joined(const std::vector<Part> &parts, Part::Kind kind) {
    QString out;
    for (const Part &part : parts)
        if (part.kind == kind)
            out += kind == Part::Kind::text ? part.text : part.reasoning;
    return out;
}

}  // namespace

QString finishReasonName(FinishReason reason) {
    switch (reason) {
    case FinishReason::stop:
        return QStringLiteral("stop");
    case FinishReason::length:
        return QStringLiteral("length");
    case FinishReason::blocked:
        return QStringLiteral("blocked");
    case FinishReason::interrupted:
        return QStringLiteral("interrupted");
    case FinishReason::other:
        return QStringLiteral("other");
    case FinishReason::unknown:
        return QStringLiteral("unknown");
    case FinishReason::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators, since the switch covers each of them.
    return QStringLiteral("unknown");
}

QString GenerateChunk::text() const { return joined(content, Part::Kind::text); }

QString GenerateChunk::reasoning() const { return joined(content, Part::Kind::reasoning); }

QString GenerateResponse::text() const { return message ? joined(message->content, Part::Kind::text) : QString(); }

// Hands back the very reference it was given, so the response must outlive the use of the result.
const GenerateResponse &throwIfFailed(const GenerateResponse &response) {
    if (response.finishReason != FinishReason::failed)
        return response;
    if (response.error)
        std::rethrow_exception(response.error);
    throw ModelError(StatusCode::internal, response.finishMessage.isEmpty()
                                               ? QStringLiteral("The model request failed.")
                                               : response.finishMessage);
}

}  // namespace pelto::genkit
