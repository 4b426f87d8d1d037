/*
 * Stores an interruption under a single key, either the error text or a `writing` mark. Reading
 * looks at `error` alone, so anything without a text there gives an interruption without error.
 */
#include "shared/models/reply_interruption.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json ReplyInterruption::toJson() const {
    Json json = recordObject(1);
    if (error)
        json["error"] = *error;
    else
        json["writing"] = true;
    return json;
}

ReplyInterruption ReplyInterruption::fromJson(const Json &json) {
    if (json.is_object())
        if (auto it = json.find("error"); it != json.end() && it->is_string())
            return {it->get<QString>()};
    return {};
}

}  // namespace pelto
