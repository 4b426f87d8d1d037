#pragma once
// What a page that shows the selected chat hands its message box, read from the chat controller's
// state: the chat's modes, its waiting step, its queued message, and sending, queueing and stopping
// through the controller. Read again on each of the controller's changes.

#include "features/chat/ui/composer/composer_inputs.h"

namespace pelto {

class ChatController;

ComposerInputs composerInputsOf(ChatController &chats);

}  // namespace pelto
