#pragma once
// What a page that shows the selected chat hands its message box, read from the chat controller's
// state: the chat's modes, its waiting step, its queued message, and sending, queueing and stopping
// through the controller. Read again on each of the controller's changes.

#include <optional>

#include "features/chat/ui/composer/composer_inputs.h"

namespace pelto {

class ChatController;

ComposerInputs composerInputsOf(ChatController &chats);

// What the approval bar names for a waiting call: a file tool's file (even when its input also
// holds a command, so a file change is never approved under another name), else the command, else
// the file, relative to the chat's folder, else the tool.
QString approvalSummaryOf(const ToolCall &call, const std::optional<QString> &folder);

}  // namespace pelto
