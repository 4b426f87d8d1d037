#pragma once
// The user's pending yes or no on one tool call. The reply that asked waits on it; the approval bar
// (or `stop`, or a newer question of the same chat) gives the answer. The first answer counts, so
// a bar pressed twice or a stop racing a press cannot answer twice.

#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/models/tool_call.h"

namespace pelto {

class ToolApproval : public QObject {
    Q_OBJECT
public:
    explicit ToolApproval(ToolCall call) : call_(std::move(call)) {}

    const ToolCall &call() const { return call_; }
    const std::optional<bool> &answer() const { return answer_; }
    // Ignored once answered.
    void answer(bool yes);
    QCoro::Task<bool> answered();

signals:
    void answeredWith(bool yes);

private:
    ToolCall call_;
    std::optional<bool> answer_;
};

}  // namespace pelto
