#pragma once
// What a caller asks of a model: the conversation, the tools it may call, and options. The request
// also carries the scope the HTTP chain reports to and the signal that stops it.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "agent/llm/genkit/message.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/llm/request_scope.h"
#include "shared/core/json.h"

namespace pelto::genkit {

// A tool as the model sees it: its input is described by a JSON Schema.
struct ToolDefinition {
    QString name;
    QString description;
    Json inputSchema;  // null: the tool takes no described input
    bool operator==(const ToolDefinition &other) const = default;
};

struct GenerateRequest {
    std::vector<Message> messages;
    std::vector<ToolDefinition> tools;
    std::optional<QString> toolChoice;  // "auto", "required", "none"
    // The options of the model's plug-in in their JSON form (each plug-in reads its own kind:
    // output limit, thinking, effort, ...); an empty object when none are given.
    Json config = Json::object();
    llm::ScopePtr scope;
    std::shared_ptr<llm::CancelToken> cancel;
};

}  // namespace pelto::genkit
