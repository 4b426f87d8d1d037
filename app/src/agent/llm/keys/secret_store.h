#pragma once
// A place that keeps secrets by name: the desktop's keyring in the app, a scripted store in tests of
// what sits above it. Failures of the place itself raise KeyringError.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::llm {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when nothing is stored under the name.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // Creates or replaces the item.
    virtual QCoro::Task<void> write(QString name, QString value) = 0;
    // Completes once no item of that name is left (also when there was none).
    virtual QCoro::Task<void> remove(QString name) = 0;
};

}  // namespace pelto::llm
