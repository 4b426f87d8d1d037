#pragma once
// How a reply of the app's own agent ended, and what its loop reports while it runs. The chat shows
// and clears its retry indicator from RequestRetrying, and flushes and saves the reply after each
// ToolRoundFinished, so a saved conversation holds the reply as it stood after every tool round.

#include <QString>
#include <optional>

namespace pelto::runtime {

enum class AgentStop {
    answered,       // the model replied without tool calls
    cancelled,      // the reply stopped, or a stream, retry wait or tool round was cut short
    outputLimit,    // tool calls were cut off by the output limit after every continuation was used
    awaitingUser,   // the last tool round proposed a plan, asked a question or shows a UI that waits
    interrupted,    // the chat asked the reply to end after this tool round
    toolTurnLimit,  // the reply reached its number of tool rounds
    spendLimit,     // the chat's cost reached the reply's spend limit
};

QString agentStopName(AgentStop stop);

struct AgentEvent {
    enum class Kind {
        roundStarted,
        requestRetrying,  // `attempt` 1 to 4 before a retry's wait; none when the retry state is over
        modelResponded,
        toolRoundStarted,
        toolRoundFinished,
        toolOutputsCleared,
        agentStopped,
    };
    Kind kind = Kind::roundStarted;
    std::optional<int> attempt;

    bool operator==(const AgentEvent &) const = default;
};

}  // namespace pelto::runtime
