/*
 * Stores, reads, adds and hashes token counts.
 */
#include "shared/models/token_usage.h"

#include <QHash>

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json TokenUsage::toJson() const {
    Json json = recordObject(4);
    json["input"] = input;
    json["output"] = output;
    // Cache counts of zero are left out; fromJson turns a missing key back into 0, so nothing is
    // lost.
    if (cacheRead > 0)
        json["cacheRead"] = cacheRead;
    if (cacheWrite > 0)
        json["cacheWrite"] = cacheWrite;
    return json;
}

TokenUsage TokenUsage::fromJson(const Json &json) {
    const RecordReader reader(json, "a token usage");
    // Fractions are cut toward zero, so 12.9 reads as 12 and -1.5 as -1.
    return {reader.optionalTruncated("input").value_or(0), reader.optionalTruncated("output").value_or(0),
            reader.optionalTruncated("cacheRead").value_or(0), reader.optionalTruncated("cacheWrite").value_or(0)};
}

TokenUsage TokenUsage::operator+(const TokenUsage &o) const {
    return {input + o.input, output + o.output, cacheRead + o.cacheRead, cacheWrite + o.cacheWrite};
}

// Takes in the same four counts that equality compares, so equal usages hash alike.
size_t qHash(const TokenUsage &usage, size_t seed) {
    return qHashMulti(seed, usage.input, usage.output, usage.cacheRead, usage.cacheWrite);
}

}  // namespace pelto
