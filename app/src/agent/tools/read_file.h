#pragma once
// The readFile tool: shows the model any file of the project. Text comes as a numbered window;
// images the model can take come as they are, other images converted to a bounded JPEG. The file
// is read on a worker thread, so a slow disk never holds up the caller's thread. Every refusal
// becomes the result {"error": sentence}.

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
};

// The tool's result map for the request.
QCoro::Task<Json> readFile(ReadFileRequest request);

// The same, on the calling thread: for callers already off the UI thread.
Json readFileNow(const ReadFileRequest &request);

}  // namespace pelto::tools
