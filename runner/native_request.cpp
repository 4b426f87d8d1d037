#include "native_request.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace runner {

namespace {

bool encodable(const QJsonValue &value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return encodable(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue &item) { return encodable(item); });
    }
    return true;
}

char *copyText(const QByteArray &text) { return strdup(text.constData()); }

}  // namespace

void NativeRequest::succeed(const QJsonValue &value, const QByteArray &bytes) const {
    char *json = nullptr;
    if (!value.isNull() && !value.isUndefined()) {
        if (!encodable(value)) {
            fail(QStringLiteral("The reply couldn't be encoded."));
            return;
        }
        // A document holds only lists and maps, so the value goes in a list of one and comes out
        // again as a bare value.
        const QByteArray listed = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        json = copyText(listed.mid(1, listed.size() - 2));
    }
    void *block = nullptr;
    std::intptr_t length = 0;
    if (!bytes.isEmpty()) {
        // Without memory for the copy the reply still succeeds, without its bytes.
        block = std::malloc(static_cast<size_t>(bytes.size()));
        if (block) {
            std::memcpy(block, bytes.constData(), static_cast<size_t>(bytes.size()));
            length = bytes.size();
        }
    }
    done(id, nullptr, json, block, length);
}

void NativeRequest::fail(const QString &message) const { done(id, copyText(message.toUtf8()), nullptr, nullptr, 0); }

void runOnMain(std::function<void()> work) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace runner
