/*
 * Reads one file for the agent and returns JSON, choosing the route by extension and, for a file
 * without one, by its first bytes. A worker thread does what needs no other program: text,
 * notebooks and images Qt can decode. It hands back either a finished result or a LocalRead naming
 * the media work left, which readFile then awaits through readMedia. File and media errors end up
 * as an "error" entry in the result instead of leaving readFile as exceptions.
 */
#include "agent/tools/read_file.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/file_window.h"
#include "agent/tools/media_reader.h"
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

// Counted in raw bytes, before base64 makes 3750000 bytes into 5000000 characters.
constexpr qint64 largestImage = 3750000;
// In pixels. The sentence in convertedNote repeats this number as text, so the two must change
// together.
constexpr int longestImageSide = 1568;

// Decoded and sent as JPEG rather than passed on unchanged. imageMimeTypeOf is asked first, so a
// type it knows does not get here.
const QStringList convertedImageTypes{"bmp", "tif", "tiff", "heic", "heif", "avif", "ico", "jxl"};

// `bytes` is the size of the file on disk, which differs from the size of `data` after a
// conversion.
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
    QFile file;
    openForReading(file, path);
    QImageReader reader(&file, extensionOf(path).toLatin1());
    // Turns the picture as its metadata says. The size read below may be from before the turn, but
    // a quarter turn only swaps the sides, so the limit on the longer one still holds.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 4000 by 3000 picture is decoded at 1568 by 1176; smaller ones are never enlarged.
    if (size.isValid() && std::max(size.width(), size.height()) > longestImageSide)
        reader.setScaledSize(size.scaled(longestImageSide, longestImageSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Needed when the reader could not tell the size beforehand and so decoded at full size.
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

// `none` means that the result is already complete.
enum class MediaKind { none, pdf, video, imageForFfmpeg };

// What the worker thread could do alone: a finished result, or the media program to run.
struct LocalRead {
    Json result;
    MediaKind media = MediaKind::none;
    qint64 bytes = 0;  // for an image left to FFmpeg: the file's size
    QString refusal;   // for an image left to FFmpeg: the sentence when it fails too
};

LocalRead finished(Json result) {
    LocalRead read;
    read.result = std::move(result);
    return read;
}

LocalRead leftTo(MediaKind media, qint64 bytes = 0, QString refusal = {}) {
    LocalRead read;
    read.media = media;
    read.bytes = bytes;
    read.refusal = std::move(refusal);
    return read;
}

const QStringList videoTypes{"mp4", "m4v", "mov", "webm", "mkv", "avi", "mpg", "mpeg", "wmv", "flv", "3gp", "ogv"};

QString convertedNote(qsizetype jpegBytes) {
    return QStringLiteral("Converted to a JPEG of %1 bytes, at most 1568 pixels a side, to send.").arg(jpegBytes);
}

// A picture Qt cannot decode is left to FFmpeg, with the refusal kept for later. One that decodes
// but is still too large as a JPEG is refused at once.
LocalRead convertedImage(const QString &path, qint64 bytes, const QString &refusal) {
    const auto jpeg = jpegOf(path);
    if (!jpeg)
        return leftTo(MediaKind::imageForFfmpeg, bytes, refusal);
    if (jpeg->size() > largestImage)
        throw FileToolError(refusal);
    return finished(imageResult(path, QStringLiteral("image/jpeg"), *jpeg, bytes, convertedNote(jpeg->size())));
}

LocalRead readImage(const QString &path, const QString &mimeType) {
    requireFile(path);
    QFile file;
    openForReading(file, path);
    const qint64 size = file.size();
    if (size <= largestImage) {
        // Asks for one byte over the limit, so a file that grew after its size was taken is
        // noticed and converted instead of being sent cut short.
        const QByteArray data = file.read(largestImage + 1);
        if (data.size() <= largestImage)
            return finished(imageResult(path, mimeType, data, data.size(), std::nullopt));
    }
    return convertedImage(
        path, size,
        QStringLiteral("%1 is %2 bytes, more than the %3 an image can be. Make a smaller copy to read.")
            .arg(path)
            .arg(size)
            .arg(largestImage));
}

// Whether the file starts with the PDF signature; reads five bytes at most.
bool startsLikePdf(const QString &path) {
    QFile file;
    try {
        openForReading(file, path);
    } catch (const FileToolError &) {
        // The question is only what kind of file this is, so one that cannot be opened is left to
        // the later branches.
        return false;
    }
    return file.read(5) == "%PDF-";
}

// The order matters: a known extension decides before any content is read, and what no branch
// claims is read as text.
LocalRead readLocally(const QString &path, const ReadFileRequest &request) {
    const QString extension = extensionOf(path);
    if (const auto mimeType = imageMimeTypeOf(path))
        return readImage(path, *mimeType);
    if (convertedImageTypes.contains(extension)) {
        requireFile(path);
        // There is no size refusal to give here. The empty text makes readMedia pass on FFmpeg's
        // own error.
        return convertedImage(path, QFileInfo(path).size(), QString());
    }
    if (extension == QLatin1String("pdf") || (extension.isEmpty() && startsLikePdf(path))) {
        requireFile(path);
        return leftTo(MediaKind::pdf);
    }
    if (videoTypes.contains(extension)) {
        requireFile(path);
        return leftTo(MediaKind::video);
    }
    if (isNotebookPath(path))
        return finished(readNotebook(path, readText(path)));
    return finished(textWindowResult(path, {request.offset, request.limit}));
}

// Takes its arguments by value, because they must live on while the coroutine is suspended.
QCoro::Task<Json> readMedia(QString path, ReadFileRequest request, LocalRead local) {
    if (local.media == MediaKind::pdf) {
        QCoro::Task<Json> reading = readPdf(path, request.pages);
        co_return co_await reading;
    }
    if (local.media == MediaKind::video) {
        QCoro::Task<Json> reading = readVideo(path, request.endSeconds, request.frames, request.startSeconds);
        co_return co_await reading;
    }
    try {
        QCoro::Task<QByteArray> converting = convertImageToJpegWithFfmpeg(path);
        const QByteArray jpeg = co_await converting;
        co_return imageResult(path, QStringLiteral("image/jpeg"), jpeg, local.bytes, convertedNote(jpeg.size()));
    } catch (const MediaReadError &error) {
        // For an oversized image the sentence about its size tells the agent more than a failed
        // conversion, so it replaces the media error.
        if (local.refusal.isEmpty())
            throw;
        throw FileToolError(local.refusal);
    }
}

}  // namespace

QCoro::Task<Json> readFile(ReadFileRequest request) {
    const QString path = resolvePath(request.path, request.workingFolder);
    // Captures copies, as the work runs on another thread. File errors are caught inside it and
    // become a finished result, which skips the media step.
    std::function<LocalRead(const StopToken &)> work = [path, request](const StopToken &) {
        try {
            return readLocally(path, request);
        } catch (const FileToolError &error) {
            return finished(Json{{"error", error.message()}});
        }
    };
    QCoro::Task<LocalRead> local = runStoppable<LocalRead>(std::move(work), std::nullopt, std::chrono::seconds(120));
    LocalRead done = co_await local;
    if (done.media == MediaKind::none)
        co_return std::move(done.result);
    try {
        QCoro::Task<Json> reading = readMedia(path, request, std::move(done));
        co_return co_await reading;
    } catch (const FileToolError &error) {
        co_return Json{{"error", error.message()}};
    } catch (const MediaReadError &error) {
        co_return Json{{"error", error.message()}};
    }
}

}  // namespace pelto::tools
