#pragma once
// How the runner answers the app. Every request entry point takes the app's request id and its reply
// callback first, returns at once, and answers exactly once through `succeed` or `fail`, later and
// possibly from another thread. The reply's texts and bytes are `malloc` buffers that the app frees
// after reading; the runner never touches them again.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <functional>

namespace runner {

// (id, error or null, JSON text or null, bytes or null, number of bytes)
using ReplyCallback = void (*)(std::int64_t id, char *error, char *json, void *bytes, std::intptr_t length);

struct NativeRequest {
    std::int64_t id;
    ReplyCallback done;

    // A null or undefined value sends no JSON; an empty block sends no bytes. A value JSON cannot
    // hold (a number that is not finite) fails the request instead.
    void succeed(const QJsonValue &value = QJsonValue(), const QByteArray &bytes = {}) const;
    void fail(const QString &message) const;
};

// Runs `work` on the main thread: at once when called there, else queued, and the caller goes on.
void runOnMain(std::function<void()> work);

}  // namespace runner
