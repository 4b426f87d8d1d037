#pragma once
// One GET whose whole answer, body included, must arrive within a time limit and a size bound. The
// model lists are small JSON documents read in one piece, so a server that stalls halfway or sends
// without end fails here instead of holding a settings screen or filling memory.

#include <QByteArray>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

#include "agent/llm/http/http_client.h"

namespace pelto::llm {

struct TimedAnswer {
    int status = 0;
    QByteArray body;
};

// Raises HttpTimeoutError when the limit runs out, HttpProtocolError when the body is larger than
// `maxBytes`, and whatever the client raises otherwise.
QCoro::Task<TimedAnswer> getWithin(std::shared_ptr<HttpClient> client, HttpRequest request,
                                   std::chrono::milliseconds limit, qsizetype maxBytes);

}  // namespace pelto::llm
