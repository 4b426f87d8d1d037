#include "shared/net/bounded_body.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <memory>

namespace pelto {

namespace {

// How much the network layer may hold before we take it; keeps what arrives past the limit small,
// and a compressed body inflates in the network layer no further ahead of us than this.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

}  // namespace

QNetworkRequest boundedRequest(const QUrl &address, std::chrono::milliseconds stall) {
    QNetworkRequest request(address);
    request.setTransferTimeout(int(stall.count()));
    return request;
}

QCoro::Task<BoundedBody> readBoundedBody(QNetworkReply *reply, qint64 maxBytes,
                                         std::function<bool(const QNetworkReply &)> wanted) {
    reply->setReadBufferSize(kReadBufferBytes);
    // Takes in what has arrived after the head and after each piece; at the limit, or when the
    // head says the body is not wanted, the transfer is aborted at once. The coroutine is resumed
    // through a queued connection, so it never runs inside the reply's own abort.
    auto body = std::make_shared<BoundedBody>();
    const auto takeIn = [reply, body, maxBytes, wanted] {
        if (body->reachedLimit || body->dropped || !reply->isOpen())
            return;
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        // Asked again at every piece: a redirect that is followed brings a new head.
        if (wanted && !wanted(*reply)) {
            body->dropped = true;
            reply->abort();
            return;
        }
        body->bytes += reply->read(maxBytes - body->bytes.size());
        if (body->bytes.size() < maxBytes)
            return;
        body->reachedLimit = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, takeIn);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeIn);

    if (!reply->isFinished()) {
        auto finished = qCoro(reply, &QNetworkReply::finished);
        co_await finished;
    }
    takeIn();
    BoundedBody result = std::move(*body);
    co_return result;
}

}  // namespace pelto
