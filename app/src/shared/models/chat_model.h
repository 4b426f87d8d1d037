#pragma once
// One model of one provider: what a chat stores as its own model.

#include <QString>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/ai_provider.h"

namespace pelto {

struct ChatModel {
    AiProvider provider = AiProvider::gemini;
    QString id;

    Json toJson() const;
    // None for anything but an object with a provider name and a text id; never throws.
    static std::optional<ChatModel> fromJson(const Json &json);

    bool operator==(const ChatModel &) const = default;
};

size_t qHash(const ChatModel &model, size_t seed = 0);

}  // namespace pelto
