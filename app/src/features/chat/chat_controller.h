#pragma once
// The one owner of the app's chats. It holds the current `ChatState`, turns a user's message into a
// reply of the app's own agent, stops and ends replies, sends what was queued behind them and saves
// after every change. Screens, scheduled runs and headless drivers reach the chats only through it.
//
// Each reply is one run per chat, owned here: `stop` cancels it, a new reply can start as soon as
// the old one was ended, and destroying the controller cancels them all. A run ends its chat only
// while it is still the chat's registered run, so a run that unwinds after `stop` (which ends the
// chat itself) cannot end it a second time or touch a newer run of the same chat.
//
// The state is replaced whole and announced once per real change. Besides `changed`, each change
// names the transcript entries it touched per chat, so a streamed chunk is one `entryUpdated` of the
// last message; messages a change leaves alone stay shared with the snapshot before it.
//
// The code is split by concern: chat_controller_send.cpp (send, stop, finishing, queued messages and
// the message a send appends), chat_controller_reply.cpp (starting a reply), chat_controller_run.cpp
// (preparing and running the agent loop), chat_controller_save.cpp (loading the list and saving),
// chat_controller_extras.cpp (titles, summaries, cost, stop hooks, a new chat's worktree),
// chat_controller_chats.cpp (making, choosing and removing chats), chat_controller_answers.cpp
// (answers to the agent, generated-UI errors, search), chat_controller_worktrees.cpp (removing
// worktrees), chat_controller_compact.cpp (summarizing on the user's request),
// chat_controller_approvals.cpp, chat_controller_background_agents.cpp and
// chat_controller_settings.cpp (how a chat and the next new chat are set up), chat_reply_branches.cpp
// (retrying, continuing, editing and forking replies, and switching between their versions) and
// chat_restores.cpp (putting files back to an earlier point of a chat).

#include <QObject>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/hooks/hook_sessions.h"
#include "agent/llm/genkit/genkit.h"
#include "agent/runtime/agent_stop.h"
#include "agent/runtime/background_agents.h"
#include "agent/runtime/reply_draft.h"
#include "features/chat/chat_entry_events.h"
#include "features/chat/chat_search.h"
#include "features/chat/chat_services.h"
#include "features/chat/chat_state.h"
#include "features/chat/conversation_save_queue.h"
#include "features/chat/file_restores.h"
#include "features/chat/tool_approvals.h"
#include "features/chat/tool_call_status.h"
#include "features/git/chat_worktrees.h"
#include "features/git/git_client.h"
#include "features/git/managed_worktrees.h"
#include "shared/models/skill.h"

namespace pelto {

// The hidden prompt sent with the user's answers to the agent's questions; the transcript finds
// the answered questions by it.
extern const char kAnsweredPrompt[];

// How one reply ended: the loop's stop reason, or the sentence of the failure that ended it.
struct ReplyOutcome {
    std::optional<runtime::AgentStop> stop;
    std::optional<QString> failure;
};

struct SendOptions {
    std::vector<Attachment> attachments;
    std::optional<QString> conversationId;  // none: the selected chat, or a new one
    std::optional<QString> prompt;          // sent to the model with the message but not shown
    std::optional<qsizetype> replacing;     // the user message this one replaces as a new branch
};

// A chat made and started without being opened: by a scheduled run, or by a chat directing others.
struct BackgroundChat {
    QString prompt;
    QString title;
    std::optional<QString> folder;
    bool acceptEdits = false;
    bool autoRunCommands = false;
    bool planMode = false;
    bool useWorktree = false;  // the chat works in a worktree of its own, made from the folder
    std::vector<Attachment> attachments;
    std::optional<QString> id;       // none: made from the time
    std::optional<ChatModel> model;  // none: the folder's project decides, possibly an outside agent
    std::optional<QString> scheduledTaskId;
};

class ChatController : public QObject {
    Q_OBJECT

public:
    // Starts reading the chat list, the auto-run default of new chats and the last folder.
    explicit ChatController(ChatServices services, QObject *parent = nullptr);
    ~ChatController() override;

    const ChatState &state() const { return *state_; }
    std::shared_ptr<const ChatState> snapshot() const { return state_; }
    // Completes once the chat list read at start was taken in, or failed.
    QCoro::Task<void> loaded();
    // Completes once no save runs or waits.
    QCoro::Task<void> saved();

    // Sending. Each completes when the reply has ended or was not started.
    QCoro::Task<void> send(QString text, SendOptions options = {});
    void stop(std::optional<QString> chatId = std::nullopt);
    // Sends the chat's queued message when the chat is idle; with none, its background agents' reports.
    QCoro::Task<void> sendQueuedMessage(std::optional<QString> chatId = std::nullopt);
    void queue(QString text, std::vector<Attachment> attachments = {}, std::optional<QString> chatId = std::nullopt);
    std::optional<QueuedMessage> takeQueuedMessage(std::optional<QString> chatId = std::nullopt);
    // The user's answers to the agent's questions, or their approval of its plan, with the hidden
    // prompt that tells the model to carry on.
    QCoro::Task<void> answerQuestions(QString chatId, QString answers);
    QCoro::Task<void> approvePlan(QString chatId, QString text);
    // An error a generated surface ran into; it goes out once, with the chat's next message.
    void reportUiError(const QString &chatId, const Json &error);

    // Making, choosing and removing chats.
    // The new-chat view, set up from the selected chat's project and the remembered defaults.
    void newChat();
    void newChatIn(std::optional<QString> folder);
    // Opens a chat (none: the new-chat view); it stops counting as unread.
    void select(std::optional<QString> chatId);
    // Reads the messages of a chat listed without them; a chat has no new message before that.
    QCoro::Task<void> loadMessages(QString chatId);
    void rename(const QString &chatId, const QString &title);
    void deleteChat(const QString &chatId);
    // In the order given: each chat's reply is stopped and its session ended first.
    void deleteMany(const QStringList &chatIds);
    void deleteAll();
    // Empties the chat and forgets its outside agent's session.
    void clearMessages(const QString &chatId);
    // The user message at `index` and the replies up to the next user message.
    void removeExchange(const QString &chatId, qsizetype index);
    // The id of the chat, whose reply runs on its own; none when its worktree could not be made.
    QCoro::Task<std::optional<QString>> startInBackground(BackgroundChat chat);
    // The one chat that directs other chats, made on first use and renamed to `title`.
    QString coordinator(const QString &title);
    // A chat written elsewhere (a scheduled run); put first and marked unread unless its id is known.
    void importConversation(Conversation conversation);
    QCoro::Task<std::map<QString, SearchSnippet>> searchMessages(QString query);
    // Stops the chat and removes its worktree; every chat of that worktree moves to the same place
    // in the main checkout. Git's failure reaches the caller.
    QCoro::Task<void> removeWorktree(QString chatId, GitForce force = GitForce::no);
    // True when the worktree's branch was deleted too.
    QCoro::Task<bool> removeManagedWorktree(ManagedWorktree worktree, bool deleteBranch = false, bool force = false);
    QCoro::Task<void> endHookSession(QString chatId, QString reason);

    // Tool approvals. The reply waits on the chat's question; the selected chat's by default.
    void approveToolCall(bool yes, std::optional<QString> chatId = std::nullopt);
    // The call the next answer goes to: the main agent's, else the first background agent's.
    std::optional<ToolCall> awaitingCall(const QString &chatId) const;
    // That call's pending answer, which its card and the approval bar both read.
    std::shared_ptr<ToolApproval> pendingApproval(const QString &chatId) const;
    // Yes, and the same from now on: accept edits for a file change, else run commands unasked.
    void allowAllToolCalls(std::optional<QString> chatId = std::nullopt);
    // Yes, and a rule that lets such calls through for the rest of this run and in the project's
    // settings; completes when the rule is written (or its failure logged).
    QCoro::Task<void> allowToolCallsLikeIt();
    // Yes, and computer use may always drive the call's app.
    QCoro::Task<void> allowComputerApp();
    QCoro::Task<void> removeAllowRule(QString folder, QString rule);
    // Where a call of a chat's message stands; `cancelled` for a call that is not there.
    ToolCallStatus toolCallStatus(const QString &chatId, qsizetype message, qsizetype call) const;

    // Background agents the chat's own agent started: their questions wait behind the main agent's,
    // first come first answered.
    QCoro::Task<bool> askBackgroundApproval(QString chatId, QString agentId, ToolCall call);
    // The chat's background agents, made on first use.
    std::shared_ptr<runtime::BackgroundAgents> backgroundAgents(const QString &chatId);
    // Tokens a background agent spent: on the reply being written, else on the last reply.
    void addBackgroundUsage(const QString &chatId, const TokenUsage &usage);
    // In the selected chat. Removing forgets an agent that has ended and whose report was delivered.
    void removeBackgroundAgent(const QString &agentId);
    QCoro::Task<void> stopBackgroundAgent(QString agentId);

    // Settings of a chat, and of the next new chat while none is selected.
    // Returns the chat that was selected before, for an undo.
    std::optional<QString> setArchived(const QSet<QString> &ids, bool archived = true);
    void undoArchive(const QSet<QString> &ids, std::optional<QString> select);
    void setPinned(const QString &chatId, bool pinned);
    void arrangePinned(const QStringList &chatIds);
    void setModel(const QString &chatId, std::optional<ChatModel> model);
    void setDraftModel(std::optional<ChatModel> model);
    void setDraftAgent(std::optional<QString> agent);
    void setSelectedAgent(std::optional<QString> agent);
    void setSelectedAgentOption(const QString &optionId, const QString &value);
    void setAutoRunCommands(const QString &chatId, bool on);
    void setAcceptEdits(const QString &chatId, bool on);
    void setPlanMode(const QString &chatId, bool on);
    // Also the default of new chats from now on, kept across restarts.
    void setSelectedAutoRunCommands(bool on);
    void setSelectedAcceptEdits(bool on);
    void setSelectedPlanMode(bool on);
    void setDraftUseWorktree(bool on);
    void setDraftWorktreeBase(std::optional<QString> branch);
    // The folder the next new chat, and the selected chat, work in. A folder that holds the home
    // folder is refused.
    void setWorkingDirectory(std::optional<QString> folder);
    // Archives the chats idle for `idle` that nothing holds open; returns their ids.
    QCoro::Task<QSet<QString>> archiveIdle(std::chrono::milliseconds idle, QSet<QString> leaveAlone = {});

    // Summarizes the chat's earlier messages now (none: the selected chat), marked as compacting
    // meanwhile; `stop` ends it like a reply. A chat that is busy is left alone, a missing key and a
    // failed summary become the state's error, and a message queued meanwhile goes out once it ends.
    QCoro::Task<void> compact(std::optional<QString> chatId = std::nullopt);

    // Quitting and carrying on at the next start.
    // The chats generating, compacting or awaiting an approval, in list order.
    std::vector<ConversationPtr> runningChats() const;
    // Shows the text streamed so far, saves, and remembers the running chats for the next start (an
    // empty list unless `remember`). The replies keep running: their last messages stay marked as
    // being written, which is what the next start looks for.
    QCoro::Task<void> prepareToQuit(bool remember);
    // Awaits the save under way and at most two that changes made meanwhile start: what a quit
    // waits for, bounded so a chat that keeps changing cannot hold the app open.
    QCoro::Task<void> flushSaves();
    // Takes up the chats the last quit remembered, once; returns how many it started.
    QCoro::Task<int> resumeChatsFromLastQuit(QString visibleText);
    // Carries on a chat whose last reply was cut off or failed: an empty reply is written again,
    // any other goes on with `visibleText` and a prompt that has the model check what already ran.
    QCoro::Task<void> resumeInterrupted(QString chatId, QString visibleText);
    QCoro::Task<void> endAllHookSessions();

    // Versions of a reply. Each does nothing while the chat is busy; indexes count in the chat's
    // current messages.
    // Shows another stored version of the conversation from the message at `index` on.
    void switchBranch(const QString &chatId, qsizetype index, qint64 branch);
    // Carries on a reply that stopped at the tool-turn limit or the spend limit, in the same message.
    QCoro::Task<void> continueReply(QString chatId);
    // Writes the last reply again, the old one kept as another version; a trailing question is
    // simply answered.
    QCoro::Task<void> retry(QString chatId);
    // A new chat, selected, with the current line of messages up to and including `index`.
    std::optional<QString> fork(const QString &chatId, qsizetype index, const QString &title);
    // Sends `text` in place of the user message at `index`; what followed stays as another version.
    // Does nothing unless takesEdit holds when it is called.
    QCoro::Task<void> editMessage(QString chatId, qsizetype index, QString text);
    // Whether editMessage would take an edit of the message at `index` now: a user message of a
    // chat that is not busy.
    bool takesEdit(const QString &chatId, qsizetype index) const;

    // Putting files back. A point is a message index and a tool round inside it (0: the whole
    // message).
    // The files changed from the point on, each as it was just before its first change since.
    std::vector<FileSnapshot> filesChangedFrom(const QString &chatId, qsizetype index, qint64 round = 0) const;
    // Writes those files back but for `leaveAlone`; answers what was written. Throws
    // RestoreRefusedError, writing nothing, while the chat is busy or another running chat shares
    // the files. A failure to write reaches the caller, after the restore count was raised all the
    // same.
    QCoro::Task<std::vector<FileSnapshot>> restoreFiles(QString chatId, qsizetype index, QSet<QString> leaveAlone,
                                                        qint64 round = 0);
    std::vector<ConversationPtr> runningChatsSharing(const QString &chatId,
                                                     const std::vector<FileSnapshot> &snapshots) const;
    // Of `paths` among the snapshots', those git history brought a newer version of since the point
    // and that have no uncommitted changes now; empty when git can't say.
    QCoro::Task<QSet<QString>> filesFromGitHistory(QString chatId, qsizetype index, std::vector<FileSnapshot> snapshots,
                                                   QSet<QString> paths);
    // The snapshots' paths whose files changed outside the chat since it last read or wrote them.
    QCoro::Task<QSet<QString>> filesEditedOutside(QString chatId, std::vector<FileSnapshot> snapshots);
    // Raised by every restore of files.
    FilesRestored &filesRestored() { return *filesRestored_; }

    // What a streamed reply's every redraw does: the draft takes the place of the chat's last message.
    void drawReply(const QString &chatId, runtime::ReplyDraft &draft);
    // What a finished tool round does: a redraw still waiting is shown, and the chat is saved.
    void keepToolRound(const QString &chatId);

signals:
    void changed();
    void entryAdded(const QString &chatId, qsizetype index);
    void entryUpdated(const QString &chatId, qsizetype index);
    void entriesRemoved(const QString &chatId, qsizetype first, qsizetype count);
    // Every event of a running reply's loop, tagged with its chat.
    void agentEvent(const QString &chatId, const pelto::runtime::AgentEvent &event);
    // A reply of the app's own agent ended; not emitted for a reply that never started.
    void replyEnded(const QString &chatId, const pelto::ReplyOutcome &outcome);
    // The chat list read at start was taken in, or failed.
    void chatListSettled();

private:
    struct Run;
    struct Reply;
    struct ModelSetup;
    using Lifetime = std::shared_ptr<bool>;
    using MessageBuilder = std::function<MessageList(const QString &chatId, const MessageList &messages,
                                                     const std::vector<Skill> &skills)>;
    struct GenerateOptions {
        bool continuing = false;
        std::optional<QString> conversationId;
        bool submitted = false;
        QString title;
    };
    // The outside agent's session a chat left when it switched agents, restored when it switches
    // straight back.
    struct AgentSession {
        std::optional<QString> agent;
        MessageList messages;
        TextMap options;
        std::optional<double> cost;
        std::optional<QString> sessionId;
    };

    // State
    void setState(ChatState next);
    ConversationPtr conversation(const QString &id) const { return state_->conversation(id); }
    void updateConversation(const QString &id, const std::function<Conversation(Conversation)> &change);
    void updateMessages(const QString &id, const std::function<MessageList(MessageList)> &change);
    void setRetrying(const QString &id, std::optional<int> attempt, std::optional<QString> reason = std::nullopt);
    QString hookPermissionMode(const QString &id) const;
    bool showsSelected() const { return true; }
    bool isActive(const std::shared_ptr<Run> &run) const;
    void touchLastEntry(const QString &id);
    std::optional<QString> idOr(const std::optional<QString> &chatId) const {
        return chatId ? chatId : state_->selectedId;
    }
    QString newChatId() const;

    // Sending and finishing
    void finish(const QString &id, bool sendQueued = false);
    void failReply(const QString &id, const std::exception_ptr &error);
    MessageBuilder sendBuilder(QString text, SendOptions options, QDateTime sentAt);
    std::optional<QString> withUiErrors(const QString &id, std::optional<QString> prompt);

    // Writing a reply
    // The settings, framework and model a request of the chat's own agent goes with, once the
    // settings and keys have loaded; `model` is the chat's own, none for the app's.
    QCoro::Task<ModelSetup> modelSetup(std::optional<ChatModel> model);
    // The hooks a request of the chat runs, from the project's allowed hooks.
    std::shared_ptr<hooks::ReplyHooks> replyHooksFor(const QString &id, QList<hooks::AgentHook> allowed,
                                                     std::optional<QString> projectFolder,
                                                     std::shared_ptr<genkit::Genkit> instance,
                                                     const AiSettings &settings);
    QCoro::Task<void> generate(MessageBuilder build, GenerateOptions options);
    QCoro::Task<void> runReply(std::shared_ptr<Reply> reply);
    QCoro::Task<bool> prepareReply(std::shared_ptr<Reply> reply);
    QCoro::Task<bool> checkPrompt(std::shared_ptr<Reply> reply);
    QCoro::Task<void> annotateQuestion(std::shared_ptr<Reply> reply);
    QCoro::Task<runtime::AgentStop> runLoop(std::shared_ptr<Reply> reply);
    void endCommonly(const std::shared_ptr<Reply> &reply, runtime::AgentStop stop);
    void cleanUp(const std::shared_ptr<Reply> &reply, bool sendQueued, const ReplyOutcome &outcome);
    void onLoopEvent(const QString &id, const runtime::AgentEvent &event);
    // Replaces the user's question (second to last) in the chat and in what the reply sends.
    void updateQuestion(const std::shared_ptr<Reply> &reply, const std::function<void(ChatMessage &)> &change);

    // Replies and restores
    // Drops the chat's outside agent's session, which holds a line of messages that is no longer the
    // current one; the next reply starts a new session.
    static void forgetAgentSession(Conversation &chat);
    void forgetAgentSession(const QString &id);

    // Titles, summaries, cost, stop hooks and worktrees
    QCoro::Task<void> nameConversation(QString id, QString title, std::optional<AiSettings> settings);
    QCoro::Task<bool> summarize(QString id, std::shared_ptr<genkit::Genkit> instance,
                                std::shared_ptr<llm::CancelToken> cancel, genkit::ModelReference model,
                                AiSettings settings);
    double costOf(const QString &id, const AiSettings &settings, runtime::ReplyDraft *draft) const;
    QCoro::Task<void> runStopHooks(QString id, std::shared_ptr<const hooks::ReplyHooks> hooks,
                                   std::vector<ChatMessage> sent, std::shared_ptr<Run> run);
    QCoro::Task<std::optional<CreatedChatWorktree>> newChatWorktree(QString folder, QString title);

    // Chats
    std::optional<QString> folderOf(const ConversationPtr &chat) const;
    void endSession(const QString &id, const QString &reason);
    // What deleted chats leave behind, once they have left the state: their chat folders and
    // worktrees that no remaining chat uses. Neither waits for the work.
    void removeChatFolders(const std::vector<ConversationPtr> &removed);
    void removeUnusedWorktrees(const std::vector<ConversationPtr> &removed);

    // Approvals and background agents
    QCoro::Task<bool> askApproval(QString id, ToolCall call);
    void showApprovals(const QString &id);
    void dropBackgroundAsks(const QString &id, const QString &agentId);
    void closeBackgroundAgents(const QString &id);
    void backgroundAgentChanged(const QString &id, const runtime::BackgroundAgent &agent);
    bool hasReports(const QString &id) const;
    std::vector<AgentReport> takeReports(const QString &id);
    QCoro::Task<void> deliverReports(QString id);

    // Settings
    void applyDraftAgent();
    TextMap agentDefaults(const std::optional<QString> &agent) const;
    QCoro::Task<void> loadNewChatAutoRun();
    QCoro::Task<void> saveNewChatAutoRun(bool on);
    QCoro::Task<void> loadLastFolder();

    // Loading and saving
    QCoro::Task<void> loadChatList();
    void save();
    void saveFailed(const QString &error);
    // The chat as it is written: without a trailing empty reply unless that is still being written.
    ConversationPtr savedForm(const ConversationPtr &chat);

    ChatServices services_;
    Lifetime alive_ = std::make_shared<bool>(true);
    std::shared_ptr<const ChatState> state_ = std::make_shared<const ChatState>();
    std::map<QString, std::shared_ptr<Run>> runs_;
    std::map<QString, std::shared_ptr<runtime::ReplyDraft>> drafts_;
    ToolApprovals approvals_;
    std::map<QString, std::shared_ptr<runtime::BackgroundAgents>> backgroundAgents_;
    std::map<QString, qint64> roundsRunning_;
    std::map<QString, QSet<QString>> allowRules_;
    std::map<QString, QSet<QString>> allowedApps_;
    std::map<QString, std::vector<Json>> uiErrors_;
    std::map<QString, AgentSession> previousAgentSessions_;
    hooks::HookSessions hookSessions_;
    std::optional<bool> newChatAutoRun_;
    std::optional<QString> lastRecentFolder_;
    bool draftFolderChosen_ = false;
    bool draftAgentChosen_ = false;
    FilesRestored *filesRestored_ = new FilesRestored(this);

    // Outlives the controller while a save it started still runs.
    ConversationSaveQueue *saves_;
    std::map<QString, std::pair<ConversationPtr, ConversationPtr>> savedForms_;
    bool listAccepted_ = false;
    bool listSettled_ = false;
    bool saveFailed_ = false;
    std::shared_ptr<void> saveRetry_;
};

}  // namespace pelto

Q_DECLARE_METATYPE(pelto::ReplyOutcome)
