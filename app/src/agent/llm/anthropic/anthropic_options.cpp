/*
 * Converts Messages options to and from the JSON object a request's config holds. Both directions
 * use the same keys, and an absent key stands for an option that isn't set. Each key is checked by
 * itself when read, so a bad value costs only its own option.
 */
#include "agent/llm/anthropic/anthropic_options.h"

namespace pelto::llm {

Json AnthropicOptions::toJson() const {
    Json j = Json::object();
    if (maxOutputTokens)
        j["maxOutputTokens"] = *maxOutputTokens;
    if (temperature)
        j["temperature"] = *temperature;
    if (!stopSequences.isEmpty())
        j["stopSequences"] = stopSequences;
    if (thinking)
        j["thinking"] = *thinking;
    if (effort)
        j["effort"] = *effort;
    return j;
}

AnthropicOptions AnthropicOptions::fromJson(const Json &json) {
    AnthropicOptions o;
    if (!json.is_object())
        return o;
    // Read as a double and then cut to an int, so 2048 and 2048.7 both give 2048.
    if (auto it = json.find("maxOutputTokens"); it != json.end() && it->is_number())
        o.maxOutputTokens = static_cast<int>(it->get<double>());
    if (auto it = json.find("temperature"); it != json.end() && it->is_number())
        o.temperature = it->get<double>();
    if (auto it = json.find("stopSequences"); it != json.end() && it->is_array())
        for (const Json &s : *it)
            if (s.is_string())
                o.stopSequences.append(s.get<QString>());
    if (auto it = json.find("thinking"); it != json.end() && it->is_object())
        o.thinking = *it;
    if (auto it = json.find("effort"); it != json.end() && it->is_string())
        o.effort = it->get<QString>();
    return o;
}

}  // namespace pelto::llm
