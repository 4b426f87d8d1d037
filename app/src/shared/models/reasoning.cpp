/*
 * Converts a reasoning block to and from its stored object. Text, offset and round are written
 * each time; the other keys are left out when they hold nothing. Reading goes through
 * `RecordReader`, so a bad offset or round fails the whole record.
 */
#include "shared/models/reasoning.h"

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json Reasoning::toJson() const {
    // Six is the number of keys when all the optional ones are present.
    Json json = recordObject(6);
    json["text"] = text;
    json["offset"] = offset;
    json["round"] = round;
    if (!parts.empty())
        json["parts"] = Json(parts);
    if (model)
        json["model"] = *model;
    if (duration)
        json["durationMs"] = static_cast<qint64>(duration->count());
    return json;
}

Reasoning Reasoning::fromJson(const Json &json) {
    const RecordReader reader(json, "a reasoning block");
    Reasoning reasoning;
    reasoning.text = reader.stringOrEmpty("text");
    reasoning.offset = reader.requiredTruncated("offset");
    reasoning.round = reader.requiredTruncated("round");
    if (const Json *parts = reader.optionalObjectArray("parts"))
        reasoning.parts.assign(parts->begin(), parts->end());
    reasoning.model = reader.optionalString("model");
    // More lenient than the other keys: a duration that is not a number is dropped instead of
    // failing the record.
    if (const Json *duration = reader.find("durationMs"); duration && duration->is_number())
        reasoning.duration = std::chrono::milliseconds(RecordReader::truncated(*duration));
    return reasoning;
}

}  // namespace pelto
