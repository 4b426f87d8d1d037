/*
 * Holds an agent's setup as a value that is never changed in place: each `with` method builds a
 * new object through the constructor, so the trimming there covers every path, loading from JSON
 * included. Storage is sparse in both directions. `toJson` writes only fields that differ from the
 * defaults, and `fromJson` fills the gaps with the same defaults, so a standard setup is written
 * as an empty object.
 */
#include "shared/models/external_agent_setup.h"

#include "shared/models/record_reader.h"

namespace pelto {

ExternalAgentSetup::ExternalAgentSetup(bool enabled, const QString &executable, TextMap options)
    : enabled_(enabled), executable_(executable.trimmed()), options_(std::move(options)) {}

bool ExternalAgentSetup::isStandard() const { return !enabled_ && executable_.isEmpty() && options_.empty(); }

ExternalAgentSetup ExternalAgentSetup::withEnabled(bool enabled) const {
    return ExternalAgentSetup(enabled, executable_, options_);
}

// The raw text may carry blanks around it; the constructor trims it, so a path of blanks alone
// ends up as no chosen program.
ExternalAgentSetup ExternalAgentSetup::withExecutable(const QString &executable) const {
    return ExternalAgentSetup(enabled_, executable, options_);
}

ExternalAgentSetup ExternalAgentSetup::withOptions(TextMap options) const {
    return ExternalAgentSetup(enabled_, executable_, std::move(options));
}

Json ExternalAgentSetup::toJson() const {
    Json json = Json::object();
    if (enabled_)
        json["enabled"] = true;
    if (!executable_.isEmpty())
        json["executable"] = executable_;
    if (!options_.empty())
        json["options"] = textMapToJson(options_);
    return json;
}

ExternalAgentSetup ExternalAgentSetup::fromJson(const Json &json) {
    if (!json.is_object())
        return {};
    const RecordReader reader(json, "an outside agent's setup");
    // `find` gives a pointer, and null here means there is no entry, which becomes an empty map.
    const Json *options = reader.find("options");
    return ExternalAgentSetup(reader.flag("enabled"), reader.stringOrEmpty("executable"),
                              options ? textMapFromJson(*options) : TextMap());
}

bool ExternalAgentSetup::operator==(const ExternalAgentSetup &other) const {
    return enabled_ == other.enabled_ && executable_ == other.executable_ && sameTextMaps(options_, other.options_);
}

}  // namespace pelto
