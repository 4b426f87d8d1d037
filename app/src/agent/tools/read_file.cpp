#include "agent/tools/read_file.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/file_window.h"
#include "agent/tools/notebook.h"
#include "shared/core/stoppable_worker.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace pelto::tools {

namespace {

constexpr qint64 largestImage = 3750000;
constexpr int longestImageSide = 1568;

const QStringList convertedImageTypes{"bmp", "tif", "tiff", "heic", "heif", "avif", "ico", "jxl"};

Json imageResult(const QString &path, const QString &mimeType, const QByteArray &data, qint64 bytes,
                 std::optional<QString> note) {
    Json result;
    result["path"] = path;
    result["mimeType"] = mimeType;
    result["bytes"] = bytes;
    if (note)
        result["note"] = *note;
    result["imageData"] = "data:" + mimeType + ";base64," + QString::fromLatin1(data.toBase64());
    return result;
}

// The image as a JPEG no larger than the model takes on its longer side; none when it cannot be
// decoded. The decoder is told the size to scale to, so a huge picture is not held at full size
// where the format allows that.
std::optional<QByteArray> jpegOf(const QString &path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > longestImageSide)
        reader.setScaledSize(size.scaled(longestImageSide, longestImageSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > longestImageSide)
        image = image.scaled(longestImageSide, longestImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: lay the picture over white rather than letting it go black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85))
        return std::nullopt;
    return jpeg;
}

Json convertedImage(const QString &path, qint64 bytes, const QString &refusal) {
    const auto jpeg = jpegOf(path);
    if (!jpeg || jpeg->size() > largestImage)
        throw FileToolError(refusal);
    return imageResult(
        path, QStringLiteral("image/jpeg"), *jpeg, bytes,
        QStringLiteral("Converted to a JPEG of %1 bytes, at most 1568 pixels a side, to send.").arg(jpeg->size()));
}

Json readImage(const QString &path, const QString &mimeType) {
    requireFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileToolError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    if (size <= largestImage) {
        const QByteArray data = file.read(largestImage + 1);
        if (data.size() <= largestImage)
            return imageResult(path, mimeType, data, data.size(), std::nullopt);
    }
    return convertedImage(
        path, size,
        QStringLiteral("%1 is %2 bytes, more than the %3 an image can be. Make a smaller copy to read.")
            .arg(path)
            .arg(size)
            .arg(largestImage));
}

Json readConvertedImage(const QString &path) {
    requireFile(path);
    return convertedImage(path, QFileInfo(path).size(), QStringLiteral("Couldn't read %1 as an image.").arg(path));
}

}  // namespace

Json readFileNow(const ReadFileRequest &request) {
    const QString path = resolvePath(request.path, request.workingFolder);
    try {
        const QString extension = extensionOf(path);
        if (const auto mimeType = imageMimeTypeOf(path))
            return readImage(path, *mimeType);
        if (convertedImageTypes.contains(extension))
            return readConvertedImage(path);
        if (isNotebookPath(path))
            return readNotebook(path, readText(path));
        return textWindowResult(path, {request.offset, request.limit});
    } catch (const FileToolError &error) {
        return Json{{"error", error.message()}};
    }
}

QCoro::Task<Json> readFile(ReadFileRequest request) {
    std::function<Json(const StopToken &)> work = [request](const StopToken &) { return readFileNow(request); };
    QCoro::Task<Json> running = runStoppable<Json>(std::move(work), std::nullopt, std::chrono::seconds(120));
    co_return co_await running;
}

}  // namespace pelto::tools
