#pragma once
// Fetching the encoded bytes of a web image for the viewer and for markdown. The body is read in
// pieces and the transfer stopped as soon as the image proves too large (by its announced length or
// by what has arrived), so a huge or endless answer never fills memory; a server that stops sending
// is given up on after a while.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace pelto {

struct WebImageLimits {
    // Above any photo (a few MB) or lossless screenshot (rarely past 20 MB) that a chat shows, yet
    // small enough that several pictures loading at once stay far from exhausting memory; the
    // decoded picture takes several times as much again.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    qint64 maxBytes = kMaxBytes;
    // How long the server may send nothing before the transfer is given up.
    std::chrono::milliseconds stall{30000};
};

// The body of a web image, or why there is none.
struct WebImageFetch {
    QByteArray bytes;
    QString failure;  // one sentence; empty when the bytes arrived whole

    bool ok() const { return failure.isEmpty(); }
};

// Fetches `address` through `network`, following redirects that keep the same security.
QCoro::Task<WebImageFetch> fetchWebImage(QNetworkAccessManager &network, QUrl address, WebImageLimits limits = {});

}  // namespace pelto
