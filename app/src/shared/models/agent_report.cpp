#include "shared/models/agent_report.h"

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json AgentReport::toJson() const {
    Json json = recordObject(5);
    json["agentId"] = agentId;
    json["description"] = description;
    json["tool"] = tool;
    json["status"] = status;
    json["prompt"] = prompt;
    return json;
}

AgentReport AgentReport::fromJson(const Json &json) {
    const RecordReader reader(json, "an agent report");
    return {reader.requiredString("agentId"), reader.stringOrEmpty("description"), reader.stringOrEmpty("tool"),
            reader.stringOrEmpty("status"), reader.stringOrEmpty("prompt")};
}

}  // namespace pelto
