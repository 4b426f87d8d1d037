/*
 * Looks up one member of a JSON value and checks its type; the three readers share memberAt, so a
 * value that isn't an object and a missing key end alike.
 */
#include "agent/llm/wire_json.h"

#include "shared/models/record_reader.h"

namespace pelto::llm {

namespace {

const Json *memberAt(const Json &value, const char *key) {
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    // The pointer points into `value`, so it is valid only while that stays alive and unchanged.
    return it == value.end() ? nullptr : &*it;
}

}  // namespace

const Json *objectAt(const Json &value, const char *key) {
    const Json *member = memberAt(value, key);
    return member && member->is_object() ? member : nullptr;
}

std::optional<QString> textAt(const Json &value, const char *key) {
    const Json *member = memberAt(value, key);
    if (!member || !member->is_string())
        return std::nullopt;
    return member->get<QString>();
}

std::optional<qint64> countAt(const Json &value, const char *key) {
    const Json *member = memberAt(value, key);
    if (!member || !member->is_number())
        return std::nullopt;
    return RecordReader::truncated(*member);
}

}  // namespace pelto::llm
