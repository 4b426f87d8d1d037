/*
 * Builds image descriptions from a file, bytes or a web address, and decodes them into pictures.
 * decodeViewerImage picks the path by source: bytes and files go straight to a QtConcurrent
 * worker, while a web image is first fetched into bytes and then decoded the same way. Failures on
 * each path end in a null image.
 */
#include "shared/widgets/viewer_image.h"

#include "shared/core/app_log.h"
#include "shared/widgets/web_image_fetch.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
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
        // Only shrinks, keeping the proportions: 4000 by 3000 at width 44 becomes 44 by 33. For
        // 4000 by 20 the division gives 0, so the height is held at 1.
        if (full.isValid() && full.width() > scaledWidth)
            reader.setScaledSize(QSize(scaledWidth, std::max(1, full.height() * scaledWidth / full.width())));
    }
    return reader.read();
}

// The buffer reads from this function's own `bytes`, which therefore has to last until the decode
// returns.
QImage decodeBytes(QByteArray bytes, int scaledWidth) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(&buffer, scaledWidth);
}

QImage decodeFile(const QString &path, int scaledWidth) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(&file, scaledWidth);
}

}  // namespace

// The image is taken by value so that it survives the suspensions; a `network` passed in stays the
// caller's and must outlive the fetch.
QCoro::Task<QImage> decodeViewerImage(ViewerImage image, int scaledWidth, QNetworkAccessManager *network) {
    switch (image.source) {
    // Each future is bound to a local: g++ 12 destroys an awaited temporary twice.
    case ViewerImage::Source::bytes: {
        QFuture<QImage> decoding = QtConcurrent::run(decodeBytes, image.bytes.value_or(QByteArray()), scaledWidth);
        co_return co_await decoding;
    }
    case ViewerImage::Source::file: {
        QFuture<QImage> decoding = QtConcurrent::run(decodeFile, image.file.value_or(QString()), scaledWidth);
        co_return co_await decoding;
    }
    case ViewerImage::Source::web: {
        // Held in the coroutine's frame, so a manager made here lives until the fetch has
        // finished.
        std::unique_ptr<QNetworkAccessManager> own;
        if (!network) {
            own = std::make_unique<QNetworkAccessManager>();
            network = own.get();
        }
        QCoro::Task<WebImageFetch> fetching = fetchWebImage(*network, image.webAddress);
        const WebImageFetch fetched = co_await fetching;
        if (!fetched.ok()) {
            // The reason goes only to the log; the caller just sees a null image.
            appLog(fetched.failure);
            co_return QImage();
        }
        QFuture<QImage> decoding = QtConcurrent::run(decodeBytes, fetched.bytes, scaledWidth);
        co_return co_await decoding;
    }
    }
    co_return QImage();
}

}  // namespace pelto
