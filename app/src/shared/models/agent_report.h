#pragma once
// A background agent's report, delivered with the user's next message.

#include <QString>

#include "shared/core/json.h"

namespace pelto {

struct AgentReport {
    QString agentId;
    QString description;
    QString tool;    // the tool that started the agent
    QString status;  // the name of the agent's status
    QString prompt;  // the report in the form given to the model

    Json toJson() const;
    static AgentReport fromJson(const Json &json);

    bool operator==(const AgentReport &) const = default;
};

}  // namespace pelto
