#include "shared/widgets/viewer_image.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent>

namespace pelto {

ViewerImage ViewerImage::fromFile(const QString &path) {
    ViewerImage image;
    image.source = Source::file;
    image.file = path;
    image.name = QFileInfo(path).fileName();
    return image;
}

ViewerImage ViewerImage::fromBytes(const QByteArray &bytes, std::optional<QString> name) {
    ViewerImage image;
    image.source = Source::bytes;
    image.bytes = bytes;
    image.name = std::move(name);
    return image;
}

ViewerImage ViewerImage::fromWeb(const QUrl &address, std::optional<QString> name) {
    ViewerImage image;
    image.source = Source::web;
    image.webAddress = address;
    image.name = std::move(name);
    return image;
}

namespace {

QImage decode(QIODevice *device, int scaledWidth) {
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (scaledWidth > 0) {
        const QSize full = reader.size();
        if (full.isValid() && full.width() > scaledWidth)
            reader.setScaledSize(QSize(scaledWidth, std::max(1, full.height() * scaledWidth / full.width())));
    }
    return reader.read();
}

QImage decodeBytes(QByteArray bytes, int scaledWidth) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(&buffer, scaledWidth);
}

QImage decodeFile(const QString &path, int scaledWidth) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return decode(&file, scaledWidth);
}

}  // namespace

QCoro::Task<QImage> decodeViewerImage(ViewerImage image, int scaledWidth, QNetworkAccessManager *network) {
    switch (image.source) {
    case ViewerImage::Source::bytes:
        co_return co_await QtConcurrent::run(decodeBytes, image.bytes.value_or(QByteArray()), scaledWidth);
    case ViewerImage::Source::file:
        co_return co_await QtConcurrent::run(decodeFile, image.file.value_or(QString()), scaledWidth);
    case ViewerImage::Source::web: {
        std::unique_ptr<QNetworkAccessManager> own;
        if (!network) {
            own = std::make_unique<QNetworkAccessManager>();
            network = own.get();
        }
        QNetworkRequest request(image.webAddress);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = co_await network->get(request);
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        if (body.isEmpty()) co_return QImage();
        co_return co_await QtConcurrent::run(decodeBytes, body, scaledWidth);
    }
    }
    co_return QImage();
}

}  // namespace pelto
