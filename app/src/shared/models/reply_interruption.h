#pragma once
// How a reply was cut off: with an error it failed, without one the app stopped while writing it.

#include <QString>
#include <optional>

#include "shared/core/json.h"

namespace pelto {

struct ReplyInterruption {
    std::optional<QString> error;

    Json toJson() const;
    // Any object reads: without a text `error` it is an interruption without error.
    static ReplyInterruption fromJson(const Json &json);

    bool operator==(const ReplyInterruption &) const = default;
};

}  // namespace pelto
