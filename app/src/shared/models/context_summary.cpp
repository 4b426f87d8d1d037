/*
 * Stores a conversation summary and wraps its text for use in a request. Usage and model are
 * written when known and optional on reading; the text is required.
 */
#include "shared/models/context_summary.h"

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json ContextSummary::toJson() const {
    Json json = recordObject(3);
    json["text"] = text;
    if (usage)
        json["usage"] = usage->toJson();
    if (model)
        json["model"] = *model;
    return json;
}

ContextSummary ContextSummary::fromJson(const Json &json) {
    const RecordReader reader(json, "a context summary");
    ContextSummary summary;
    summary.text = reader.requiredString("text");
    if (const Json *usage = reader.objectOrNone("usage"))
        summary.usage = TokenUsage::fromJson(*usage);
    summary.model = reader.optionalString("model");
    return summary;
}

// The tags mark where the summary starts and ends; the text goes in as it is, without escaping.
QString ContextSummary::prompt() const {
    return QStringLiteral(
               "The conversation so far was summarized to save space. Continue from this summary:\n\n"
               "<conversation_summary>\n") +
           text + QStringLiteral("\n</conversation_summary>");
}

}  // namespace pelto
