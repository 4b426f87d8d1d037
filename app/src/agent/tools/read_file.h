#pragma once
// The readFile tool: shows the model any file of the project. Text comes as a numbered window,
// notebooks as their cells, PDFs and videos through the media reader; images the model can take
// come as they are, other images converted to a bounded JPEG. Files are read on a worker thread,
// so a slow disk never holds up the caller's thread. Every refusal becomes {"error": sentence}.

#include "shared/core/json.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

struct ReadFileRequest {
    QString path;  // as the model wrote it
    std::optional<QString> workingFolder;
    qint64 offset = 1;
    qint64 limit = 0;
    std::optional<QString> pages;  // of a PDF
    std::optional<double> frames;  // of a video, and the stretch they are spread over
    std::optional<double> startSeconds;
    std::optional<double> endSeconds;
};

// The tool's result map for the request.
QCoro::Task<Json> readFile(ReadFileRequest request);

}  // namespace pelto::tools
