#pragma once
// A response whose body arrives as a stream of byte chunks, read by iterating `body`. Layers that
// watch a body wrap the stream in their own; nobody holds a chunk back.

#include <QByteArray>
#include <optional>
#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include "agent/llm/http/http_headers.h"
#include "agent/llm/http/http_request.h"

namespace pelto::llm {

using ByteStream = QCoro::AsyncGenerator<QByteArray>;

struct HttpResponse {
    int status = 0;
    QByteArray reasonPhrase;
    std::optional<qint64> contentLength;
    HttpRequest request;
    HttpHeaders headers;  // names in lower case
    bool isRedirect = false;
    bool persistentConnection = true;
    ByteStream body;
};

// A body made of the given chunks, for responses built in memory.
ByteStream byteStreamOf(QList<QByteArray> chunks);

// Reads the rest of a body into one array.
QCoro::Task<QByteArray> readAll(ByteStream &body);

}  // namespace pelto::llm
