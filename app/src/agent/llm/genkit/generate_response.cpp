#include "agent/llm/genkit/generate_response.h"

#include "agent/llm/genkit/model_error.h"

namespace pelto::genkit {

namespace {

QString joined(const std::vector<Part> &parts, Part::Kind kind) {
    QString out;
    for (const Part &part : parts)
        if (part.kind == kind)
            out += kind == Part::Kind::Text ? part.text : part.reasoning;
    return out;
}

}  // namespace

QString finishReasonName(FinishReason reason) {
    switch (reason) {
    case FinishReason::Stop: return QStringLiteral("stop");
    case FinishReason::Length: return QStringLiteral("length");
    case FinishReason::Blocked: return QStringLiteral("blocked");
    case FinishReason::Interrupted: return QStringLiteral("interrupted");
    case FinishReason::Other: return QStringLiteral("other");
    case FinishReason::Unknown: return QStringLiteral("unknown");
    case FinishReason::Failed: return QStringLiteral("failed");
    }
    return QStringLiteral("unknown");
}

QString GenerateChunk::text() const { return joined(content, Part::Kind::Text); }

QString GenerateChunk::reasoning() const { return joined(content, Part::Kind::Reasoning); }

QString GenerateResponse::text() const { return message ? joined(message->content, Part::Kind::Text) : QString(); }

const GenerateResponse &throwIfFailed(const GenerateResponse &response) {
    if (response.finishReason != FinishReason::Failed)
        return response;
    if (response.error)
        std::rethrow_exception(response.error);
    throw ModelError(StatusCode::Internal, response.finishMessage.isEmpty()
                                              ? QStringLiteral("The model request failed.")
                                              : response.finishMessage);
}

}  // namespace pelto::genkit
