#include "shared/widgets/web_image_fetch.h"

#include "shared/net/bounded_body.h"
#include "shared/widgets/image_viewer_geometry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace pelto {

QCoro::Task<WebImageFetch> fetchWebImage(QNetworkAccessManager &network, QUrl address, WebImageLimits limits) {
    QNetworkRequest request = boundedRequest(address, limits.stall);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    const qint64 maxBytes = limits.maxBytes;
    // An image that announces more than the limit is not read at all.
    const auto wanted = [maxBytes](const QNetworkReply &head) {
        bool known = false;
        const qint64 announced = head.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        return !(known && announced > maxBytes);
    };
    // One byte past the limit tells an image of exactly the limit from a larger one.
    QCoro::Task<BoundedBody> reading = readBoundedBody(reply, maxBytes + 1, wanted);
    BoundedBody body = co_await reading;
    reply->deleteLater();
    WebImageFetch result;
    const QString shown = address.toDisplayString();
    if (body.dropped || body.reachedLimit) {
        result.failure = QStringLiteral("The image at %1 is larger than %2, so its download was stopped.")
                             .arg(shown, ImageViewerGeometry::formatFileSize(maxBytes));
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Nothing else cancels a reply that was not too large but the transfer time-out.
        result.failure = QStringLiteral("The server stopped sending the image at %1.").arg(shown);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = QStringLiteral("Could not fetch the image at %1: %2.").arg(shown, reply->errorString());
    } else if (body.bytes.isEmpty()) {
        result.failure = QStringLiteral("The image at %1 is empty.").arg(shown);
    } else {
        result.bytes = std::move(body.bytes);
    }
    co_return result;
}

}  // namespace pelto
