#pragma once
// The model's tools for commands it left running: the start that runTerminalCommand hands a
// background command to, reading what a command wrote since the last read (waiting for more or for
// a line like a server's "listening on"), and stopping it with everything it started.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/genkit.h"
#include "agent/tools/background_commands.h"
#include "agent/tools/terminal_command.h"
#include "shared/core/json.h"

namespace pelto::tools {

inline constexpr char kReadBackgroundOutputName[] = "readBackgroundOutput";
inline constexpr char kStopBackgroundProcessName[] = "stopBackgroundProcess";

// Starts the command in a new tab in `folder` (else the home folder, else the app's) and yields its
// first read after up to 2 seconds, or {error}.
QCoro::Task<Json> startBackgroundCommand(BackgroundCommands &commands, QString commandLine,
                                         std::optional<CommandSandbox> sandbox, std::optional<QString> folder);
// The start for runTerminalCommandTool; `commands` must outlive the tool.
BackgroundCommandStart backgroundCommandStart(BackgroundCommands &commands);

genkit::Tool readBackgroundOutputTool(BackgroundCommands &commands);
genkit::Tool stopBackgroundProcessTool(BackgroundCommands &commands);
// readBackgroundOutput and stopBackgroundProcess, in that order.
std::vector<std::shared_ptr<const genkit::Tool>> defineBackgroundTools(genkit::Genkit &genkit,
                                                                       BackgroundCommands &commands);

}  // namespace pelto::tools
