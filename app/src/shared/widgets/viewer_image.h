#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace pelto {

// One image for the viewer: where to decode it from, and what it is called and holds.
struct ViewerImage {
    enum class Source { file, bytes, web };

    Source source = Source::bytes;
    QUrl webAddress;                  // the source when it is a web image
    std::optional<QString> name;      // display name
    std::optional<QByteArray> bytes;  // encoded bytes (PNG, JPEG, ...)
    std::optional<QString> file;      // file on disk

    // An image file: named after the last segment of its path.
    static ViewerImage fromFile(const QString &path);
    // Encoded bytes held in memory (attachments, tool results, data addresses).
    static ViewerImage fromBytes(const QByteArray &bytes, std::optional<QString> name = std::nullopt);
    // A picture at a web address; it has no bytes or file, so it can't be saved.
    static ViewerImage fromWeb(const QUrl &address, std::optional<QString> name = std::nullopt);

    bool canSave() const { return bytes.has_value() || file.has_value(); }
};

// Decodes an image off the UI thread; `scaledWidth` decodes a smaller copy of that width (thumbnails).
// A null image means it couldn't be read or decoded; why a web image failed (too large, unreachable,
// stalled; see fetchWebImage) goes to the app log.
QCoro::Task<QImage> decodeViewerImage(ViewerImage image, int scaledWidth = 0, QNetworkAccessManager *network = nullptr);

}  // namespace pelto
