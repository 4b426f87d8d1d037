/*
 * Settles one question once: `answer` stores the value before emitting, so a coroutine woken in
 * `answered` can read it.
 */
#include "features/chat/tool_approval.h"

#include <qcoro/qcorosignal.h>

namespace pelto {

void ToolApproval::answer(bool yes) {
    if (answer_)
        return;
    answer_ = yes;
    emit answeredWith(yes);
}

QCoro::Task<bool> ToolApproval::answered() {
    if (!answer_) {
        auto waiting = qCoro(this, &ToolApproval::answeredWith);
        co_await waiting;
    }
    co_return *answer_;
}

}  // namespace pelto
