/*
 * Turns a list of chunks into a body stream and gathers a stream into one array.
 */
#include "agent/llm/http/http_response.h"

namespace pelto::llm {

// Taken by value, so the chunks live in the coroutine while the stream is read.
ByteStream byteStreamOf(QList<QByteArray> chunks) {
    for (QByteArray &chunk : chunks)
        co_yield chunk;
}

QCoro::Task<QByteArray> readAll(ByteStream &body) {
    QByteArray all;
    for (auto it = co_await body.begin(); it != body.end(); co_await ++it)
        all += *it;
    co_return all;
}

}  // namespace pelto::llm
