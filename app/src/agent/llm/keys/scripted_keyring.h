#pragma once
// A stand-in for the desktop's keyring in tests of what sits above it. Included by tests only.

#include <QStringList>
#include <QTimer>
#include <map>
#include <optional>
#include <qcoro/qcorotimer.h>

#include "agent/llm/keys/keyring_error.h"
#include "agent/llm/keys/secret_store.h"

namespace pelto::llm::test_support {

// Stands in for the desktop's keyring: items in memory, a log of what was asked, a failure to give
// for one item name or for every call, and an answer time, so the order of calls shows.
class ScriptedKeyring : public SecretStore {
public:
    std::map<QString, QString> items;
    QStringList calls;
    std::map<QString, KeyringError> failOn;  // by item name, for any operation
    std::optional<KeyringError> failAll;
    int delayMs = 0;
    int running = 0;
    int mostAtOnce = 0;

    QCoro::Task<std::optional<QString>> read(QString name) override {
        co_await answer(QStringLiteral("read ") + name, name);
        const auto it = items.find(name);
        co_return it == items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<void> write(QString name, QString value) override {
        co_await answer(QStringLiteral("write ") + name, name);
        items[name] = value;
    }
    QCoro::Task<void> remove(QString name) override {
        co_await answer(QStringLiteral("delete ") + name, name);
        items.erase(name);
    }

private:
    QCoro::Task<void> answer(QString call, QString name) {
        calls.append(call);
        mostAtOnce = std::max(mostAtOnce, ++running);
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        --running;
        if (failAll)
            throw *failAll;
        const auto it = failOn.find(name);
        if (it != failOn.end())
            throw it->second;
    }
};

}  // namespace pelto::llm::test_support
