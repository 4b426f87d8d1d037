#include "shared/models/external_agent_setup.h"

#include "shared/models/record_reader.h"

namespace pelto {

ExternalAgentSetup::ExternalAgentSetup(bool enabled, const QString &executable, TextMap options)
    : m_enabled(enabled), m_executable(executable.trimmed()), m_options(std::move(options)) {}

bool ExternalAgentSetup::isStandard() const { return !m_enabled && m_executable.isEmpty() && m_options.empty(); }

ExternalAgentSetup ExternalAgentSetup::withEnabled(bool enabled) const {
    return ExternalAgentSetup(enabled, m_executable, m_options);
}

ExternalAgentSetup ExternalAgentSetup::withExecutable(const QString &executable) const {
    return ExternalAgentSetup(m_enabled, executable, m_options);
}

ExternalAgentSetup ExternalAgentSetup::withOptions(TextMap options) const {
    return ExternalAgentSetup(m_enabled, m_executable, std::move(options));
}

Json ExternalAgentSetup::toJson() const {
    Json json = Json::object();
    if (m_enabled)
        json["enabled"] = true;
    if (!m_executable.isEmpty())
        json["executable"] = m_executable;
    if (!m_options.empty())
        json["options"] = textMapToJson(m_options);
    return json;
}

ExternalAgentSetup ExternalAgentSetup::fromJson(const Json &json) {
    if (!json.is_object())
        return {};
    const RecordReader reader(json, "an outside agent's setup");
    const Json *options = reader.find("options");
    return ExternalAgentSetup(reader.flag("enabled"), reader.stringOrEmpty("executable"),
                              options ? textMapFromJson(*options) : TextMap());
}

bool ExternalAgentSetup::operator==(const ExternalAgentSetup &other) const {
    return m_enabled == other.m_enabled && m_executable == other.m_executable &&
           sameTextMaps(m_options, other.m_options);
}

}  // namespace pelto
