/*
 * Performs a GET that must deliver its whole body within a time and size limit. One cancel token
 * joins the timer and the request: when the deadline fires, the token stops the transfer, and the
 * result is reported as a timeout.
 */
#include "agent/llm/catalog/timed_get.h"

#include <QTimer>

#include "agent/llm/event_chunk_stream.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_errors.h"

namespace pelto::llm {

QCoro::Task<TimedAnswer> getWithin(std::shared_ptr<HttpClient> client, HttpRequest request,
                                   std::chrono::milliseconds limit, qsizetype maxBytes) {
    auto cancel = std::make_shared<CancelToken>();
    request.method = "GET";
    request.cancel = cancel;
    // The address is kept for the error messages, since the request is moved away below.
    const QString address = request.url.toDisplayString();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, cancel.get(), &CancelToken::cancel);
    deadline.start(limit);
    TimedAnswer answer;
    bool timedOut = false;
    try {
        HttpResponse response = co_await client->send(std::move(request));
        answer.status = response.status;
        // Reading one byte past the limit tells a body of exactly maxBytes, which is allowed, from
        // a longer one.
        answer.body = co_await readAtMost(response.body, maxBytes + 1);
    } catch (const genkit::RequestCancelledError &) {
        timedOut = true;
    }
    // The token is checked too, so that a body cut short without an exception isn't returned as a
    // whole answer.
    if (timedOut || cancel->isCancelled())
        throw HttpTimeoutError(
            QStringLiteral("%1 gave no whole answer within %2 ms.").arg(address).arg(qint64(limit.count())));
    if (answer.body.size() > maxBytes)
        throw HttpProtocolError(QStringLiteral("%1 sent more than %2 bytes.").arg(address).arg(maxBytes));
    co_return answer;
}

}  // namespace pelto::llm
