/*
 * Reduces the rules and settings to one verdict for a terminal command. Deny rules are tested
 * first and end the check, so neither an allow rule nor auto-run can override them; the other
 * lists then go into one approval check that leaves ask or allow.
 */
#include "agent/permissions/terminal_command_verdict.h"

#include "agent/permissions/command_rules.h"

namespace pelto::permissions {

QString commandVerdictName(CommandVerdict verdict) {
    switch (verdict) {
    case CommandVerdict::allow:
        return QStringLiteral("allow");
    case CommandVerdict::ask:
        return QStringLiteral("ask");
    case CommandVerdict::deny:
        // The return below also serves a value outside the enumerators, which is thus named
        // "deny".
        break;
    }
    return QStringLiteral("deny");
}

CommandVerdict terminalCommandVerdict(const QString &command, const AgentCommandRules &rules,
                                      const AiSettings &settings, bool autoRun,
                                      const std::optional<QString> &workingFolder) {
    if (commandMatchesAnyRule(command, rules.denyCommands))
        return CommandVerdict::deny;
    const CommandApprovalInput input{settings.allowedCommands + rules.allowPrefixes, rules.allowCommands,
                                     settings.askCommands + rules.askCommands, autoRun, workingFolder};
    return commandNeedsApproval(command, input) ? CommandVerdict::ask : CommandVerdict::allow;
}

}  // namespace pelto::permissions
