#pragma once
// The user's setup of one outside coding agent.

#include <QString>

#include "shared/core/json.h"
#include "shared/models/text_map.h"

namespace pelto {

class ExternalAgentSetup {
public:
    ExternalAgentSetup() = default;
    ExternalAgentSetup(bool enabled, const QString &executable, TextMap options = {});

    bool enabled() const { return enabled_; }
    // Path of the agent's program; empty means it is looked for in the usual way. Always trimmed.
    const QString &executable() const { return executable_; }
    // The chosen session option values by option id.
    const TextMap &options() const { return options_; }

    // Not enabled, no program chosen and no options: what an agent without an entry has.
    bool isStandard() const;

    ExternalAgentSetup withEnabled(bool enabled) const;
    ExternalAgentSetup withExecutable(const QString &executable) const;
    ExternalAgentSetup withOptions(TextMap options) const;

    Json toJson() const;
    // A value that is not an object reads as the standard setup; of `options` only text values are
    // kept. Throws RecordFormatError when `enabled` is not a boolean or `executable` not text.
    static ExternalAgentSetup fromJson(const Json &json);

    bool operator==(const ExternalAgentSetup &other) const;

private:
    bool enabled_ = false;
    QString executable_;
    TextMap options_;
};

}  // namespace pelto
