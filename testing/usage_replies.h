#pragma once
// Replies as the usage and cost tests need them: the model that wrote them, the tokens they
// recorded and the cost they reported, each possibly absent.

#include <optional>

#include "shared/models/chat_message.h"

namespace testing_support {

inline pelto::ChatMessage usageReply(std::optional<QString> model, std::optional<pelto::TokenUsage> usage,
                                     std::optional<double> cost = {}) {
    pelto::ChatMessage message(pelto::ChatRole::model, "answer");
    message.model = std::move(model);
    message.usage = usage;
    message.cost = cost;
    return message;
}

}  // namespace testing_support
