#pragma once
// A choice of either a model or an outside coding agent with its option values.

#include <QString>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/chat_model.h"
#include "shared/models/text_map.h"

namespace pelto {

struct ModelChoice {
    // Exactly one of the two is set.
    std::optional<ChatModel> model;
    std::optional<QString> agent;
    TextMap options;  // the agent's option values by option id; always empty for a model

    static ModelChoice ofModel(ChatModel model);
    static ModelChoice ofAgent(QString agent, TextMap options = {});

    Json toJson() const;
    // Never throws: an unreadable value gives none.
    static std::optional<ModelChoice> fromJson(const Json &json);

    bool operator==(const ModelChoice &other) const;
};

size_t qHash(const ModelChoice &choice, size_t seed = 0);

}  // namespace pelto
