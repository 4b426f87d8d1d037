#pragma once
// The outside coding-agent programs the app can drive, by the id that stored chats and settings
// keep and the label every message shows, with the session modes the driver puts each in and the
// command that signs the user in, which turns an agent's "not signed in" failure into advice.

#include <QString>
#include <array>
#include <optional>

#include "agent/external/acp_error.h"

namespace pelto {

enum class ExternalAgent { claudeCode, codex, opencode, antigravity, cursor, grok, kiro, copilot, fx };

// Every agent, in the order lists show them.
const std::array<ExternalAgent, 9> &allExternalAgents();

// The agent whose id is exactly `id`; none for another text or none.
std::optional<ExternalAgent> externalAgentFromId(const std::optional<QString> &id);

QString externalAgentId(ExternalAgent agent);
QString externalAgentLabel(ExternalAgent agent);
QString signInCommand(ExternalAgent agent);
// The mode in which the agent asks before acting, so the app's approvals decide.
std::optional<QString> askingMode(ExternalAgent agent);
// The mode a session returns to from plan mode.
std::optional<QString> workMode(ExternalAgent agent);
// The agent's own planning mode, when it has one.
std::optional<QString> planMode(ExternalAgent agent);

// The failure means the agent is not signed in: the protocol's code for it, or a message that
// says so.
bool isNotSignedIn(const AcpError &error);
// The same failure with advice on how to sign in, when it is a sign-in failure that does not
// already name the command.
AcpError withSignInHint(ExternalAgent agent, const AcpError &error);

}  // namespace pelto
