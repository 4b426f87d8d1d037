#pragma once
// The app's one log: every part writes its lines through `appLog`, and start-up (later the crash
// reporter) decides where they go by replacing the function behind it. Lines come from any thread,
// so replacing and calling are safe to run at the same time.

#include <QString>
#include <functional>

namespace pelto {

using AppLogFunction = std::function<void(const QString &line)>;

// Writes one line through the current log function.
void appLog(const QString &line);

// Puts `log` in place for every later line and returns the function it replaces; an empty function
// puts `defaultAppLog` back. A line that started just before may still reach the old function,
// which stays alive until that line is written.
AppLogFunction replaceAppLog(AppLogFunction log);

// The initial log function: the developer log under the name "pelto" (Qt's logging category
// "pelto", which goes to the journal or standard error).
void defaultAppLog(const QString &line);

}  // namespace pelto
