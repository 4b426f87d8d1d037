#pragma once
// Which sandbox this computer can run agent commands in. On Linux that is bubblewrap, when the
// `bwrap` program is installed and can set up its namespaces here; the answer is probed once per
// run of the app, and installing the program takes effect after a restart.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/runtime/command_sandbox.h"

namespace pelto {

// The usable sandbox, or none. Every call gets the result of the one probe.
QCoro::Task<std::optional<SandboxKind>> availableSandbox();

// Whether `bwrap` found at `executable` runs a program in fresh namespaces here.
QCoro::Task<bool> bubblewrapWorks(QString executable);

// What the sandbox setting tells the user: none when commands are sandboxed as the setting says,
// else the sentence saying why they aren't.
std::optional<QString> sandboxSettingNote(bool sandboxSetting, std::optional<SandboxKind> available);

}  // namespace pelto
