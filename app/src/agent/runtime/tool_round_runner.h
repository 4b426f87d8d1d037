#pragma once
// What runs one round of tool calls for an agent loop: the reply's tool runner, or a subagent's own.
// The runner owns permission checks, hooks and the running itself; the loop only needs to know when
// the round is over and whether every call got its answer.

#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/tool_call.h"

namespace pelto::runtime {

class ToolRoundRunner {
public:
    virtual ~ToolRoundRunner() = default;

    // Runs the calls, writing every change of a call (progress, final output) at its position in
    // `calls` and then passing the whole list to `update`. True when every call was answered; false
    // when the reply stopped being active first. `calls` outlives the returned task.
    virtual QCoro::Task<bool> runRound(std::vector<ToolCall> &calls,
                                       std::function<void(const std::vector<ToolCall> &)> update) = 0;
};

}  // namespace pelto::runtime
