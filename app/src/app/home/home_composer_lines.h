#pragma once
// What the home page does with the message box's "!" and "#" lines: a shell command runs in the
// chat's folder under the agent settings' time limit and its output goes back to the box as an
// attachment; a note is appended to the folder's instructions file. Failures are told in a toast
// and answered with none or false, so the box keeps the text.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/chat/ui/composer/composer_inputs.h"
#include "shared/models/attachment.h"

class QWidget;

namespace pelto {

class ChatController;
namespace llm {
class AiSettingsController;
}

class HomeComposerLines {
public:
    // `refreshGit` runs after a command or a note may have changed the folder.
    HomeComposerLines(QWidget *page, ChatController &chats, llm::AiSettingsController &settings,
                      std::function<void()> refreshGit);

    // Gives the box both lines: the command in any chat, the note only in a chat with a folder.
    static void give(ComposerInputs &inputs, QWidget *page, ChatController &chats, llm::AiSettingsController &settings,
                     std::function<void()> refreshGit);

    QCoro::Task<std::optional<Attachment>> onShellCommand(QString command);
    QCoro::Task<bool> onAddNote(QString note);

private:
    QPointer<QWidget> page_;
    ChatController &chats_;
    llm::AiSettingsController &settings_;
    std::function<void()> refreshGit_;
};

}  // namespace pelto
