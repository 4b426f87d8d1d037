#pragma once
// Request options of Anthropic Messages models (also served through Bedrock and Vertex AI), in the
// JSON form a request's configuration carries.

#include <QString>
#include <QStringList>
#include <optional>

#include "shared/core/json.h"

namespace pelto::llm {

struct AnthropicOptions {
    std::optional<int> maxOutputTokens;
    std::optional<double> temperature;
    QStringList stopSequences;
    std::optional<Json> thinking;   // the wire's `thinking` object, e.g. {"type": "adaptive"}
    std::optional<QString> effort;  // `output_config.effort`: "low" ... "max"

    // {"maxOutputTokens", "temperature", "stopSequences", "thinking", "effort"}, each only when set.
    Json toJson() const;
    // Reads that form; keys of the wrong type are ignored, a non-object gives no options.
    static AnthropicOptions fromJson(const Json &json);
};

}  // namespace pelto::llm
