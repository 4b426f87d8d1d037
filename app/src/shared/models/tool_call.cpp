/*
 * Reads a tool call's details out of the raw request and output JSON, and stores and restores the
 * whole record. The request is kept as received, so name, input and ref look into it each time
 * they are called. Output passes through textOutput, which drops media, then modelOutput, which
 * may replace it with the cleared text; describe builds its sentence from that last result.
 */
#include "shared/models/tool_call.h"

#include "shared/models/left_whole_characters.h"
#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

// Stands in for the output only in what the model gets. The real output stays in the record, and
// toJson still writes it beside the flag.
const QString ToolCall::clearedOutputText =
    QStringLiteral("[This output was cleared to save context. Run the tool again if you need it.]");

namespace {

// The pointer refers into the given request, so it is valid only while that JSON lives unchanged.
const Json *toolRequestOf(const Json &request) {
    if (!request.is_object())
        return nullptr;
    auto it = request.find("toolRequest");
    return it != request.end() && it->is_object() ? &*it : nullptr;
}

const Json *nameOf(const Json &toolRequest) {
    auto it = toolRequest.find("name");
    return it != toolRequest.end() && it->is_string() ? &*it : nullptr;
}

QString jsonText(const Json &json) { return QString::fromUtf8(toJsonBytes(json)); }

}  // namespace

// Shares its two lookups with hasName, so a call for which hasName is true does not throw here.
QString ToolCall::name() const {
    const Json *toolRequest = toolRequestOf(request);
    if (!toolRequest)
        throw RecordFormatError(
            QStringLiteral("The key \"toolRequest\" of a tool call's request is missing or not an object."));
    const Json *name = nameOf(*toolRequest);
    if (!name)
        throw RecordFormatError(
            QStringLiteral("The key \"name\" of a tool call's request is missing or not a string."));
    return name->get<QString>();
}

bool ToolCall::hasName() const {
    const Json *toolRequest = toolRequestOf(request);
    return toolRequest && nameOf(*toolRequest);
}

Json ToolCall::input() const {
    const Json *toolRequest = toolRequestOf(request);
    // A missing request object and a missing "input" both give JSON null, so callers cannot tell
    // them apart.
    if (!toolRequest)
        return nullptr;
    auto it = toolRequest->find("input");
    return it == toolRequest->end() ? Json() : *it;
}

std::optional<Json> ToolCall::textOutput() const {
    // Erasing by key throws on JSON that is not an object, so texts, lists and missing outputs
    // return here. Objects without media also skip the extra step.
    if (!output || !output->is_object() || (!output->contains("imageData") && !output->contains("mediaData")))
        return output;
    Json text = *output;
    text.erase("imageData");
    text.erase("mediaData");
    return text;
}

std::optional<Json> ToolCall::modelOutput() const {
    if (outputCleared)
        return Json(clearedOutputText);
    return textOutput();
}

QStringList ToolCall::mediaData() const {
    QStringList urls;
    if (!output || !output->is_object())
        return urls;
    // The image comes first in the result, before the media entries in their stored order.
    if (auto image = output->find("imageData"); image != output->end() && image->is_string())
        urls.append(image->get<QString>());
    if (auto media = output->find("mediaData"); media != output->end() && media->is_array())
        for (const Json &item : *media)
            if (item.is_string()) {
                const QString url = item.get<QString>();
                // Lets "data:image/png;base64,..." through but not a plain web link.
                if (url.startsWith(QStringLiteral("data:")) && url.contains(u';'))
                    urls.append(url);
            }
    return urls;
}

QString ToolCall::ref() const {
    const Json *toolRequest = toolRequestOf(request);
    if (!toolRequest)
        return QString();
    // A missing or non-text id gives an empty string instead of the exception that name throws.
    auto it = toolRequest->find("ref");
    return it != toolRequest->end() && it->is_string() ? it->get<QString>() : QString();
}

QString ToolCall::describe(std::optional<qsizetype> limit) const {
    // A call without output is described with JSON null as its result.
    QString result = jsonText(modelOutput().value_or(Json()));
    if (limit && result.size() > *limit) {
        const QString kept = leftWholeCharacters(result, *limit);
        // The rest is counted from the kept text, not from the limit, so the number holds even if
        // the cut falls earlier. With 25 characters and 10 kept it says 15 more.
        result = kept + QStringLiteral("… (%1 more characters)").arg(result.size() - kept.size());
    }
    // name throws when the request has no usable name, so describe does too.
    return QStringLiteral("\n\n[Called ") + name() + QStringLiteral(" with ") + jsonText(input()) +
           QStringLiteral("; result: ") + result + QStringLiteral("]\n\n");
}

Json ToolCall::toJson() const {
    // Nine is the most keys written below; a new stored field raises it.
    Json json = recordObject(9);
    json["request"] = request;
    json["offset"] = offset;
    if (round)
        json["round"] = *round;
    if (output)
        json["output"] = *output;
    if (diff)
        json["diff"] = *diff;
    if (snapshot)
        json["snapshot"] = snapshot->toJson();
    if (seenFileHash)
        json["seenFileHash"] = *seenFileHash;
    // Each change is a full tool call and is written by this same method, to whatever depth they
    // nest.
    if (!subagentChanges.empty()) {
        Json changes = Json::array();
        for (const ToolCall &change : subagentChanges)
            changes.push_back(change.toJson());
        json["subagentChanges"] = std::move(changes);
    }
    if (outputCleared)
        json["outputCleared"] = true;
    return json;
}

ToolCall ToolCall::fromJson(const Json &json) {
    const RecordReader reader(json, "a tool call");
    ToolCall call;
    call.request = reader.requiredObject("request");
    call.offset = reader.requiredInteger("offset");
    call.round = reader.optionalTruncated("round");
    // A tool's output may be any kind of JSON, so it is copied without a type check.
    if (const Json *output = reader.find("output"))
        call.output = *output;
    call.diff = reader.optionalString("diff");
    if (const Json *snapshot = reader.objectOrNone("snapshot"))
        call.snapshot = FileSnapshot::fromJson(*snapshot);
    call.seenFileHash = reader.optionalString("seenFileHash");
    if (const Json *changes = reader.optionalObjectArray("subagentChanges")) {
        call.subagentChanges.reserve(changes->size());
        for (const Json &change : *changes)
            call.subagentChanges.push_back(fromJson(change));
    }
    // Only a real true sets the flag; a stored 1 or "true" leaves it false.
    if (const Json *cleared = reader.find("outputCleared"))
        call.outputCleared = cleared->is_boolean() && cleared->get<bool>();
    return call;
}

bool ToolCall::operator==(const ToolCall &o) const {
    // Comparing shared pointers compares addresses, so two separate but equal sub-calls need their
    // contents compared. The null checks come first because both are dereferenced.
    const bool sameSubCall = subCall == o.subCall || (subCall && o.subCall && *subCall == *o.subCall);
    return request == o.request && offset == o.offset && round == o.round && output == o.output && diff == o.diff &&
           snapshot == o.snapshot && seenFileHash == o.seenFileHash && toolUses == o.toolUses &&
           progress == o.progress && sameSubCall && subagentChanges == o.subagentChanges &&
           outputCleared == o.outputCleared;
}

}  // namespace pelto
