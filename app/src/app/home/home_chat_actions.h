#pragma once
// What the home page does for the chat's views before it calls the chat controller: submitting and
// sending the message box's text (with the checks that come first, such as asking for a missing API
// key), answering a tool approval, copying the last reply, the list of chats that need the user,
// clearing the coordinator, cycling the mode and moving to the previous or next chat; and, for the
// sidebar, deleting chats and removing a chat's worktree once the user confirms.
//
// The actions that the message box calls answer yes or no: yes when carried out or a dialog was
// opened, no when refused or cancelled, and the box keeps its text on no.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/chat_state.h"
#include "features/chat/sidebar_order.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "shared/models/ai_settings.h"
#include "shared/models/attachment.h"

class QWidget;

namespace pelto {

class AppScope;
class ChatController;
class ConversationSidebar;
class SidebarGroupingController;
class SidebarSortController;

class HomeChatActions : public QObject {
    Q_OBJECT

public:
    // `page` shows the dialogs and toasts; the actions end with it. The sidebar's grouping and order
    // decide which chat is the previous or next one.
    HomeChatActions(QWidget *page, AppScope &scope, ConversationSidebar &sidebar,
                    const SidebarGroupingController &grouping, const SidebarSortController &sort);

    // The chats the actions act on, for what the page's views read.
    ChatController &chats() const { return chats_; }

    // Keeps the transcript at the end of the reply a send starts.
    std::function<void()> followReply;
    // Reads the folder's git status and file lists again, after files were put back.
    std::function<void()> refreshGit;
    // Opens the session panel for a new chat's first message in a wide window with no panel open;
    // absent while the page has no session panel to show.
    std::function<void()> openSessionPanel;
    // Whether the page has a side panel open or shows the chat view, for the rule above.
    std::function<bool()> mayOpenSessionPanel;

    // The message box's text: a send, or with `queue` (a reply runs) the chat's queued message.
    QCoro::Task<bool> submit(QString text, std::vector<Attachment> attachments, bool queue = false);
    // Sends after the checks: not while the chat's messages load, and only with an API key for the
    // provider (the key dialog asks for a missing one). `prompt` goes to the model in place of the
    // text the chat shows. The reply runs on without this waiting for it.
    QCoro::Task<bool> send(QString text, std::vector<Attachment> attachments, std::optional<QString> prompt = {});
    // A card's answer to the chat's waiting step, with the wider answers that also keep a rule.
    void answerToolCall(const QString &chatId, ToolAnswer answer);
    // The selected chat's last reply with text, on the clipboard.
    QCoro::Task<void> copyLastReply();
    // Puts back the files the chat changed from the message at `index` (from the round `round` of
    // it; 0: the whole message), after the user confirmed in the restore dialog.
    QCoro::Task<void> restoreFiles(QString chatId, qsizetype index, qint64 round = 0);
    // Sends `text` in place of the user message at `index`, first putting back the files changed
    // from it when `restore` is set (after the dialog); true when the edit went through, false
    // (the editor keeps its text) when cancelled, when the files could not go back, or while the
    // chat is busy.
    QCoro::Task<bool> editMessage(QString chatId, qsizetype index, QString text, bool restore);
    // The chats that need the user or still run; the one picked opens.
    QCoro::Task<void> showAttention();
    // Empties the selected (coordinator) chat once the user confirms.
    QCoro::Task<bool> clearAgent();
    // The mode after the one `state` shows: ask, accept edits, auto-run, plan, and ask again.
    void cycleMode(const ChatState &state);
    // The chat `step` places before (-1) or after (+1) the selected one, as the sidebar lists them.
    void selectAdjacentChat(int step);

    QCoro::Task<void> deleteChat(QString chatId);
    QCoro::Task<void> deleteChecked(QStringList chatIds);
    QCoro::Task<void> deleteSection(QStringList chatIds, QString title);
    QCoro::Task<void> removeWorktree(QString chatId);

private:
    // The provider the next message of the selected chat (or the new chat) goes to.
    AiProvider providerOfNextMessage(const AiSettings &settings) const;
    // The dialog over the files going back, listing while it is open the running chats that share
    // them; true when the user confirmed with the page still shown.
    QCoro::Task<bool> confirmRestore(QString chatId, qsizetype index, std::vector<FileSnapshot> files, bool checkpoint,
                                     bool andSend, QSet<QString> *fromGitHistory);
    // Toasts why a restore wrote nothing or failed.
    void restoreFailed(const std::exception &failure);
    // Whether the chat takes an edit of the message now; a chat that is busy says so.
    bool editTaken(const QString &chatId, qsizetype index);

    QPointer<QWidget> page_;
    AppScope &scope_;
    ChatController &chats_;
    QPointer<ConversationSidebar> sidebar_;
    const SidebarGroupingController &grouping_;
    const SidebarSortController &sort_;
};

// The chats in the order the sidebar lists them, as the previous- and next-chat keys walk them:
// neither coordinator chats nor archived ones, except the selected chat when it is archived.
std::vector<ConversationPtr> chatsInSidebarOrder(const ChatState &state, SidebarGrouping grouping, SidebarSort sort,
                                                 const QDateTime &now);

}  // namespace pelto
