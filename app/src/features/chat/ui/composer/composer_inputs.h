#pragma once
// What the page that hosts the composer hands it: the selected chat's state and the callbacks into
// the chat controller. The composer never sends or stores a message itself. An empty callback is
// an absent one: the feature behind it is off.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/chat_state.h"
#include "shared/models/attachment.h"
#include "shared/models/chat_worktree.h"
#include "shared/models/skill.h"
#include "shared/models/tool_call.h"

namespace pelto {

class GitClient;
class GitStatusContainer;

struct ComposerInputs {
    // True when the message was taken.
    using Submit = std::function<QCoro::Task<bool>(QString text, std::vector<Attachment> attachments)>;

    Submit onSubmit;
    std::function<void()> onStop;
    bool busy = false;  // generating a reply or compacting
    Submit onQueue;     // queues behind the running reply
    // Runs a "!" line in the chat's folder and answers with what it printed, or none when it did
    // not run (the page told the user); absent where commands cannot run.
    std::function<QCoro::Task<std::optional<Attachment>>(QString command)> onShellCommand;
    // Appends a "#" note to the folder's instructions; false when it was not written (the page told
    // the user). Absent while the chat has no folder.
    std::function<QCoro::Task<bool>(QString note)> onAddNote;
    std::optional<QueuedMessage> queuedMessage;
    std::function<std::optional<QueuedMessage>()> onTakeQueued;
    std::function<void()> onSendQueuedNow;  // absent while busy

    bool showsModes = true;
    bool autoRunCommands = false;
    std::function<void(bool)> onAutoRunCommandsChanged;
    bool planMode = false;
    std::function<void(bool)> onPlanModeChanged;
    bool acceptEdits = false;
    std::function<void(bool)> onAcceptEditsChanged;

    std::function<void(bool allow)> onApprove;  // present only while an approval waits
    std::optional<QString> approvalSummary;
    std::optional<ToolCall> awaitingCall;

    std::optional<QString> workingDirectory;
    QString homeDirectory;
    // A folder, or none for no folder; absent: the folder menus and chips are not shown.
    std::function<void(const std::optional<QString> &)> onWorkingDirectoryChanged;
    QStringList recentFolders;  // newest first
    std::function<void(const QString &)> onRemoveRecentFolder;
    bool useWorktree = false;
    std::function<void(bool)> onUseWorktreeChanged;
    std::optional<ChatWorktree> worktree;
    std::optional<QString> folder;
    // The branch a new chat's worktree starts from; none: the folder's current branch.
    std::optional<QString> worktreeBase;
    std::function<void(std::optional<QString>)> onWorktreeBaseChanged;
    // Reads the worktree's branches, and the folder's shared git status (absent: read by the chip).
    std::shared_ptr<const GitClient> git;
    std::function<std::shared_ptr<GitStatusContainer>(const QString &folder)> gitStatus;
    // The slash commands and skills offered after "/", and what reloads the folder's skills when a
    // lone "/" is typed (absent without a folder).
    std::vector<Skill> commands;
    std::function<void()> onSlashTyped;

    // The key of the app's list of every key, shown in the empty box's hints; empty: not shown.
    QString shortcutsKeyLabel;
    // The keys that cycle the mode, in the mode chip's tooltip and menu; empty: not shown.
    QString cycleModeKeyLabel;
    bool autofocus = true;
    std::optional<QString> placeholder;
    std::optional<QString> chatId;  // none for a new chat
    QString draftScope = QStringLiteral("chat");
};

}  // namespace pelto
