#pragma once
// Reading what the model cannot take directly: the text and rendered pages of a PDF through
// Poppler's programs, frames of a video through FFmpeg's, and images Qt cannot decode converted to
// a JPEG through FFmpeg. Every program runs without a shell under a time limit, and one that passes
// it is ended together with every process it started.

#include "shared/core/app_error.h"
#include "shared/core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

// A media file that could not be read; one sentence for the model.
class MediaReadError : public AppError {
public:
    using AppError::AppError;
};

// An outside program that could not be started or passed its time limit.
class MediaProcessError : public AppError {
public:
    MediaProcessError(QString message, bool started) : AppError(std::move(message)), started_(started) {}
    bool started() const { return started_; }

private:
    bool started_;
};

struct MediaProcessResult {
    int exitCode = 0;
    QString output;
    QString errorOutput;
};

inline constexpr std::chrono::milliseconds mediaProgramTimeLimit{120000};

// Runs the program (looked up on the login shell's search path) to its end. Throws
// MediaProcessError when it cannot start or passes `timeLimit`; in that case the program and all
// its descendants are ended before this returns.
QCoro::Task<MediaProcessResult> runMediaProcess(QString program, QStringList arguments,
                                                std::chrono::milliseconds timeLimit = mediaProgramTimeLimit);

struct PageRange {
    qint64 first = 1;
    qint64 last = 1;
    bool operator==(const PageRange &) const = default;
};

// The pages asked for ("3", "1-5", "10-") within a PDF of `pageCount` pages; throws MediaReadError.
PageRange parsePageRange(const QString &pages, qint64 pageCount);

// The readFile result for a PDF: text of at most 20 pages and, for up to 10, the pages as pictures.
QCoro::Task<Json> readPdf(QString path, std::optional<QString> pages);

// The readFile result for a video: its facts and up to 20 frames spread over the stretch asked for.
QCoro::Task<Json> readVideo(QString path, std::optional<double> endSeconds, std::optional<double> frames,
                            std::optional<double> startSeconds);

// "m:ss.s" under an hour, "h:mm:ss.s" from an hour on.
QString formatTimestamp(double seconds);

// The image converted by FFmpeg to a JPEG of at most 1568 pixels a side; throws MediaReadError.
QCoro::Task<QByteArray> convertImageToJpegWithFfmpeg(QString path);

}  // namespace pelto::tools
