#include "shared/widgets/web_image_fetch.h"

#include "shared/widgets/image_viewer_geometry.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

namespace pelto {

namespace {

// How much the network layer may hold before we take it; keeps what arrives past the limit small.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

struct Received {
    QByteArray bytes;
    bool tooLarge = false;
};

}  // namespace

QCoro::Task<WebImageFetch> fetchWebImage(QNetworkAccessManager &network, QUrl address, WebImageLimits limits) {
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(limits.stall.count()));
    QNetworkReply *reply = network.get(request);
    reply->setReadBufferSize(kReadBufferBytes);

    // Takes in what has arrived after the head and after each piece; past the limit the transfer is
    // aborted at once, which closes the connection. The coroutine is resumed through a queued
    // connection, so it never runs inside the reply's own abort.
    auto received = std::make_shared<Received>();
    const qint64 maxBytes = limits.maxBytes;
    const auto takeIn = [reply, received, maxBytes] {
        // A reply that was given up on (too large, or stalled) has nothing more to read.
        if (received->tooLarge || !reply->isOpen())
            return;
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!(known && announced > maxBytes)) {
            received->bytes += reply->readAll();
            if (received->bytes.size() <= maxBytes)
                return;
        }
        received->tooLarge = true;
        received->bytes.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, takeIn);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeIn);

    if (!reply->isFinished()) {
        auto finished = qCoro(reply, &QNetworkReply::finished);
        co_await finished;
    }
    takeIn();
    reply->deleteLater();
    WebImageFetch result;
    const QString shown = address.toDisplayString();
    if (received->tooLarge) {
        result.failure = QStringLiteral("The image at %1 is larger than %2, so its download was stopped.")
                             .arg(shown, ImageViewerGeometry::formatFileSize(maxBytes));
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Nothing else cancels a reply that was not too large but the transfer time-out.
        result.failure = QStringLiteral("The server stopped sending the image at %1.").arg(shown);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = QStringLiteral("Could not fetch the image at %1: %2.").arg(shown, reply->errorString());
    } else if (received->bytes.isEmpty()) {
        result.failure = QStringLiteral("The image at %1 is empty.").arg(shown);
    } else {
        result.bytes = std::move(received->bytes);
    }
    co_return result;
}

}  // namespace pelto
