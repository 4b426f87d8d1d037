/*
 * Sets the flag before it signals, so directly connected slots already see the token cancelled.
 */
#include "agent/llm/http/cancel_token.h"

namespace pelto::llm {

void CancelToken::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    emit cancelled();
}

}  // namespace pelto::llm
