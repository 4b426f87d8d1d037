#pragma once
// Where one tool call of a chat stands, as one value that a call's card and the approval bar read
// instead of working it out again from the call, the chat's run and its pending question.

#include <QString>
#include <memory>
#include <optional>

#include "features/chat/tool_approval.h"
#include "shared/models/tool_call.h"

namespace pelto {

struct ToolCallStatus {
    enum class Kind {
        // The model is still writing the call, or it waits for its turn in the round.
        pending,
        // The reply waits for the user's yes or no; `approval` takes the answer.
        waitingForConfirmation,
        // Its tool runs.
        running,
        // It finished, and the tool did what was asked.
        done,
        // It finished with an error (a hook's block included); `error` says what went wrong.
        failed,
        // The user said no, or a rule refused it; `error` is what the model was told.
        rejected,
        // The reply ended (stopped, failed, cut off) before the call finished.
        cancelled,
    };

    Kind kind = Kind::pending;
    std::shared_ptr<ToolApproval> approval;
    std::optional<QString> error;

    bool operator==(const ToolCallStatus &) const = default;
};

// What the call's reply is doing, as far as the call's status depends on it.
struct CallActivity {
    bool replyRunning = false;               // the call belongs to the reply being written now
    std::optional<qint64> roundRunning;      // the tool round whose calls run now
    std::shared_ptr<ToolApproval> approval;  // the chat's pending question, if any
};

ToolCallStatus toolCallStatusOf(const ToolCall &call, const CallActivity &activity);

}  // namespace pelto
