#include "shared/platform/app_native.h"

#include "shared/core/app_log.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <dlfcn.h>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <unordered_map>

namespace pelto {

namespace {

using Pending = std::unordered_map<std::int64_t, std::shared_ptr<QPromise<NativeReply>>>;

// Touched on the UI thread only.
Pending &pending() {
    static Pending table;
    return table;
}

std::int64_t gLastId = 0;

void *ownSymbols() {
    // The running program and every library loaded with global symbols: the runner's exports.
    static void *const handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

// The decoder's sentence for a reply that parseJson refused.
QString jsonProblem(const char *json) {
    try {
        (void)Json::parse(json);
        return QStringLiteral("it is nested too deeply");
    } catch (const Json::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

void *AppNative::library(const char *name) { return symbol(name) ? ownSymbols() : nullptr; }

void *AppNative::symbol(const char *name) {
    void *handle = ownSymbols();
    return handle ? dlsym(handle, name) : nullptr;
}

NativeRequestEntry AppNative::request(const char *name) { return reinterpret_cast<NativeRequestEntry>(symbol(name)); }

QCoro::Task<NativeReply> AppNative::call(Body body) {
    const std::int64_t id = ++gLastId;
    auto promise = std::make_shared<QPromise<NativeReply>>();
    promise->start();
    QFuture<NativeReply> reply = promise->future();
    pending()[id] = promise;
    try {
        NativeArena arena;
        body(id, &AppNative::replied, arena);
    } catch (...) {
        pending().erase(id);
        throw;
    }
    NativeReply answer = co_await reply;
    co_return answer;
}

void AppNative::toUiThread(std::function<void()> work) {
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void AppNative::replied(std::int64_t id, char *error, char *json, void *bytes, std::intptr_t length) {
    // Never on the calling thread, not even the UI thread: the request's body may still be running
    // there, and the runner must not wait on the app.
    if (!QCoreApplication::instance()) {
        std::free(error);
        std::free(json);
        std::free(bytes);
        return;
    }
    toUiThread([=] { settle(id, error, json, bytes, length); });
}

void AppNative::settle(std::int64_t id, char *error, char *json, void *bytes, std::intptr_t length) {
    std::shared_ptr<QPromise<NativeReply>> promise;
    if (auto it = pending().find(id); it != pending().end()) {
        promise = std::move(it->second);
        pending().erase(it);
    }
    try {
        if (!promise) {
            // An id that is not waiting: read nothing, only free.
        } else if (error) {
            promise->setException(std::make_exception_ptr(NativeCallException(QString::fromUtf8(error))));
        } else {
            NativeReply reply;
            std::optional<Json> value = json ? parseJson(json) : std::optional<Json>(Json());
            if (!value) {
                promise->setException(std::make_exception_ptr(
                    NativeCallException(QStringLiteral("The reply couldn't be read: ") + jsonProblem(json))));
            } else {
                reply.value = std::move(*value);
                // A negative length is no count at all; the runner never sends one.
                if (bytes && length >= 0)
                    reply.bytes = QByteArray(static_cast<const char *>(bytes), static_cast<qsizetype>(length));
                promise->addResult(std::move(reply));
            }
        }
    } catch (const std::exception &e) {
        appLog(QStringLiteral("A native reply could not be handled: %1").arg(QString::fromUtf8(e.what())));
        if (promise)
            promise->setException(std::current_exception());
    }
    std::free(error);
    std::free(json);
    std::free(bytes);
    if (promise)
        promise->finish();
}

}  // namespace pelto
