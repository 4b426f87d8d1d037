#include "agent/llm/http/reply_deadline.h"

#include <QNetworkReply>

#include "agent/llm/http/http_errors.h"
#include "agent/llm/timer_interval.h"

namespace pelto::llm {

namespace {

QString secondsText(std::chrono::milliseconds limit) {
    return QString::number(static_cast<double>(limit.count()) / 1000.0);
}

}  // namespace

ReplyDeadline::ReplyDeadline(QNetworkReply *reply, NetworkTimeouts timeouts,
                             std::function<void(std::exception_ptr)> onExpired)
    : host_(reply->url().host()), timeouts_(timeouts), onExpired_(std::move(onExpired)) {
    timer_.setSingleShot(true);
    // Queued, so the owner may drop this deadline (and the timer) while handling the expiry.
    QObject::connect(
        &timer_, &QTimer::timeout, &timer_, [this] { expire(); }, Qt::QueuedConnection);
    // The timer is the context of every connection: they end with it, whichever of the two goes first.
    const auto idle = [this] { restart(Phase::idle); };
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &timer_, [this] { restart(Phase::connecting); });
    QObject::connect(reply, &QNetworkReply::requestSent, &timer_, idle);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer_, [this](qint64 sent, qint64) {
        if (sent > 0)
            restart(Phase::idle);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer_, idle);
    QObject::connect(reply, &QNetworkReply::readyRead, &timer_, idle);
    QObject::connect(reply, &QNetworkReply::finished, &timer_, [this] { stop(); });
    // Before the socket starts connecting, the request waits for a free connection or for the host
    // name to be looked up; the idle limit bounds that.
    restart(Phase::idle);
}

ReplyDeadline::~ReplyDeadline() = default;

void ReplyDeadline::stop() {
    stopped_ = true;
    timer_.stop();
}

void ReplyDeadline::restart(Phase phase) {
    if (stopped_)
        return;
    phase_ = phase;
    timer_.start(timerInterval(phase == Phase::connecting ? timeouts_.connect : timeouts_.idle));
}

void ReplyDeadline::expire() {
    // An expiry queued just before the reply ended or was stopped is void.
    if (stopped_)
        return;
    stopped_ = true;
    const QString message =
        phase_ == Phase::connecting
            ? QStringLiteral("No connection to %1 within %2 s.").arg(host_, secondsText(timeouts_.connect))
            : QStringLiteral("%1 sent nothing for %2 s.").arg(host_, secondsText(timeouts_.idle));
    onExpired_(std::make_exception_ptr(HttpTimeoutError(message)));
}

}  // namespace pelto::llm
