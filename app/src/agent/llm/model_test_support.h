#pragma once
// Helpers the provider tests share: recorded streams from testdata/, split into events the way a
// server sends them or served whole and in small pieces, a stream assembler fed event by event, a
// generation with its chunks gathered, and the failure a model call ended with. Included by tests
// only.

#include <QFile>
#include <QList>
#include <exception>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "agent/llm/genkit/model.h"
#include "shared/core/json.h"
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

namespace pelto::llm::test_support {

// What a stream assembler made of a list of events: the chunks as they streamed, and the answer.
struct Assembled {
    std::vector<genkit::GenerateChunk> chunks;
    genkit::GenerateResponse response;
};

template <typename Stream>
Assembled assemble(const std::vector<const char *> &events) {
    Stream stream;
    Assembled out;
    for (const char *event : events)
        stream.add(Json::parse(event), out.chunks);
    out.response = stream.toResponse();
    return out;
}

// Generates with `model`, gathering every streamed chunk into `chunks`.
inline QCoro::Task<genkit::GenerateResponse> collect(genkit::Model &model, genkit::GenerateRequest request,
                                                     std::vector<genkit::GenerateChunk> &chunks) {
    const auto gather = [&chunks](const genkit::GenerateChunk &c) { chunks.push_back(c); };
    QCoro::Task<genkit::GenerateResponse> generating = genkit::generate(model, std::move(request), gather);
    co_return co_await generating;
}

inline QByteArray recordedStream(const QString &name) {
    QFile file(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/llm/testdata/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// A recorded stream, one event per piece.
inline QList<QByteArray> recordedEvents(const QString &name) {
    const QByteArray stream = recordedStream(name);
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype end; (end = stream.indexOf("\n\n", from)) >= 0; from = end + 2)
        pieces.append(stream.mid(from, end + 2 - from));
    return pieces;
}

// A recorded stream as a server may hand it over: whole, in one write, and cut every few bytes
// (inside lines, line endings and UTF-8 characters) with a pause before each piece, so the client
// reads the pieces one by one as from a slow network. A server writing every piece at once would
// hand the client one piece only.
struct ServedStream {
    const char *how;
    testing_support::ScriptedResponse response;
};

inline std::vector<ServedStream> servedWholeAndInPieces(const QString &name) {
    constexpr qsizetype kPieceBytes = 7;
    const QByteArray stream = recordedStream(name);
    QList<QByteArray> pieces;
    for (qsizetype from = 0; from < stream.size(); from += kPieceBytes)
        pieces.append(stream.mid(from, kPieceBytes));
    return {{"whole", testing_support::ScriptedResponse::sse({stream})},
            {"in pieces", testing_support::ScriptedResponse::sse(pieces, 1)}};
}

// The failure of a task, or none when it succeeded; a task still running after `timeoutMs` fails
// the run instead of hanging it.
template <typename T>
std::exception_ptr failureWithin(QCoro::Task<T> task, int timeoutMs = 15000) {
    try {
        testing_support::runTask(std::move(task), timeoutMs);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename E>
std::optional<E> as(const std::exception_ptr &error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace pelto::llm::test_support
