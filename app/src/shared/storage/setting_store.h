#pragma once
// A narrow store of string values by key, for the approval stores that keep their own JSON text.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto {

class SettingStore {
public:
    virtual ~SettingStore() = default;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<void> setString(QString key, QString value) = 0;
};

}  // namespace pelto
