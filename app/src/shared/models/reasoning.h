#pragma once
// One reasoning block of a reply, with the parts to send back to the model that made them.

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

struct Reasoning {
    QString text;
    qint64 offset = 0;  // position in the message text, in UTF-16 code units
    qint64 round = 0;
    std::vector<Json> parts;  // reasoning part objects exactly as the framework gave them
    std::optional<QString> model;
    std::optional<std::chrono::milliseconds> duration;

    Json toJson() const;
    static Reasoning fromJson(const Json &json);

    bool operator==(const Reasoning &) const = default;
};

}  // namespace pelto
