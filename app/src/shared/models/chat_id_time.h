#pragma once
// A chat made here is named after the microsecond it was made, so its creation time can be read off
// its id without keeping it apart; an id from elsewhere carries no time.

#include <QString>
#include <optional>

namespace pelto {

// Milliseconds since the epoch (UTC) that `id` names, or none when it is not such a time.
std::optional<qint64> chatIdTimeMSecs(const QString &id);

}  // namespace pelto
