#pragma once
// Helpers the provider tests share: recorded streams from testdata/, split into events the way a
// server sends them, and the failure a model call ended with. Included by tests only.

#include <QFile>
#include <QList>
#include <exception>
#include <gtest/gtest.h>
#include <optional>

#include "testing/wait.h"

namespace pelto::llm::test_support {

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
