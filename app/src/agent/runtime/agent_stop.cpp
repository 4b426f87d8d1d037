/*
 * Turns each way a reply can end into a fixed word spelled like its enumerator, by a plain switch
 * with no state.
 */
#include "agent/runtime/agent_stop.h"

namespace pelto::runtime {

QString agentStopName(AgentStop stop) {
    switch (stop) {
    case AgentStop::answered:
        return QStringLiteral("answered");
    case AgentStop::cancelled:
        return QStringLiteral("cancelled");
    case AgentStop::outputLimit:
        return QStringLiteral("outputLimit");
    case AgentStop::awaitingUser:
        return QStringLiteral("awaitingUser");
    case AgentStop::interrupted:
        return QStringLiteral("interrupted");
    case AgentStop::toolTurnLimit:
        return QStringLiteral("toolTurnLimit");
    case AgentStop::spendLimit:
        return QStringLiteral("spendLimit");
    }
    // Reached only by a value outside the enumerators, which gets an empty string.
    return QString();
}

}  // namespace pelto::runtime
