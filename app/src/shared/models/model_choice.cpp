/*
 * Builds, stores, compares and hashes a choice between a model and an agent. The two factories
 * each fill one side, and `fromJson` goes through them, so a choice that was read keeps to one
 * side as well. The stored form has no type tag: a string under "agent" marks an agent, and
 * anything else is tried as a model.
 */
#include "shared/models/model_choice.h"
#include "shared/models/record_writer.h"

#include <QHash>

namespace pelto {

ModelChoice ModelChoice::ofModel(ChatModel model) {
    ModelChoice choice;
    choice.model = std::move(model);
    return choice;
}

ModelChoice ModelChoice::ofAgent(QString agent, TextMap options) {
    ModelChoice choice;
    choice.agent = std::move(agent);
    choice.options = std::move(options);
    return choice;
}

Json ModelChoice::toJson() const {
    if (model)
        return model->toJson();
    Json json = recordObject(2);
    // Written even when empty, because `fromJson` recognises an agent by this key.
    json["agent"] = agent.value_or(QString());
    if (!options.empty())
        json["options"] = textMapToJson(options);
    return json;
}

std::optional<ModelChoice> ModelChoice::fromJson(const Json &json) {
    if (json.is_object()) {
        auto agent = json.find("agent");
        if (agent != json.end() && agent->is_string()) {
            auto options = json.find("options");
            return ofAgent(agent->get<QString>(), options == json.end() ? TextMap() : textMapFromJson(*options));
        }
    }
    auto model = ChatModel::fromJson(json);
    if (!model)
        return std::nullopt;
    return ofModel(*model);
}

bool ModelChoice::operator==(const ModelChoice &other) const {
    return model == other.model && agent == other.agent && sameTextMaps(options, other.options);
}

size_t qHash(const ModelChoice &choice, size_t seed) {
    const size_t modelHash = choice.model ? qHash(*choice.model) : 0;
    const size_t agentHash = choice.agent ? qHash(*choice.agent) : 0;
    // `has_value` goes into the hash so that no agent and an agent whose own hash is 0 give
    // different input.
    return textMapHash(choice.options, qHashMulti(seed, modelHash, agentHash, choice.agent.has_value()));
}

}  // namespace pelto
