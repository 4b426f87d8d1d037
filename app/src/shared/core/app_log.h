#pragma once

#include <QString>
#include <functional>

namespace pelto {

using AppLogFunction = std::function<void(const QString &line)>;

// The one function every part of the app logs through. Call it as `appLog(line)` each time, never
// keep a copy: start-up replaces it once (with the crash reporter's log) and every caller must see
// the replacement.
extern AppLogFunction appLog;

// The initial `appLog`: the developer log under the name "pelto" (Qt's logging category "pelto",
// which goes to the journal or standard error).
void defaultAppLog(const QString &line);

}  // namespace pelto
