/*
 * Stores a model choice as a provider name and an id, and reads it back as none when either is
 * missing, not text or names an unknown provider.
 */
#include "shared/models/chat_model.h"
#include "shared/models/record_writer.h"

#include <QHash>

namespace pelto {

Json ChatModel::toJson() const {
    Json json = recordObject(2);
    json["provider"] = aiProviderName(provider);
    json["id"] = id;
    return json;
}

std::optional<ChatModel> ChatModel::fromJson(const Json &json) {
    if (!json.is_object())
        return std::nullopt;
    auto provider = json.find("provider");
    auto id = json.find("id");
    if (provider == json.end() || !provider->is_string() || id == json.end() || !id->is_string())
        return std::nullopt;
    auto member = aiProviderFromName(provider->get<QString>());
    if (!member)
        return std::nullopt;
    return ChatModel{*member, id->get<QString>()};
}

// Hashes both fields that equality compares, so equal models land in the same bucket.
size_t qHash(const ChatModel &model, size_t seed) {
    return qHashMulti(seed, static_cast<int>(model.provider), model.id);
}

}  // namespace pelto
