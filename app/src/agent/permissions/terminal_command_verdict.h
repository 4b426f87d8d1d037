#pragma once
// What a reply decides for a terminal command that runs outside the sandbox: refused by a deny
// rule, asked about, or allowed, from the AI settings' own command lists, the merged rules of other
// agents and the chat's auto-run switch.

#include <QString>
#include <optional>

#include "agent/permissions/claude_settings_rules.h"
#include "shared/models/ai_settings.h"

namespace pelto::permissions {

enum class CommandVerdict { allow, ask, deny };

// "allow", "ask" or "deny".
QString commandVerdictName(CommandVerdict verdict);

// A deny rule refuses (even with auto-run); otherwise the command asks when it needs approval with
// the settings' allowed commands before the rules' prefixes and the settings' ask commands before
// the rules' ask rules.
CommandVerdict terminalCommandVerdict(const QString &command, const AgentCommandRules &rules,
                                      const AiSettings &settings, bool autoRun,
                                      const std::optional<QString> &workingFolder);

}  // namespace pelto::permissions
