#pragma once
// A summary that stands for all earlier messages of a conversation.

#include <QString>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/token_usage.h"

namespace pelto {

struct ContextSummary {
    QString text;
    std::optional<TokenUsage> usage;  // what making the summary cost
    std::optional<QString> model;     // the model that wrote it

    Json toJson() const;
    static ContextSummary fromJson(const Json &json);

    // The text that stands for the summarized messages in a request.
    QString prompt() const;

    bool operator==(const ContextSummary &) const = default;
};

}  // namespace pelto
