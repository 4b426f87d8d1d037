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
// The code is split by concern: chat_controller_send.cpp (send, stop, finishing, queued messages),
// chat_controller_reply.cpp (starting a reply), chat_controller_run.cpp (preparing and running the
// agent loop), chat_controller_save.cpp (loading the list and saving), chat_controller_extras.cpp
// (titles, summaries, cost, stop hooks, worktrees) and chat_controller_approvals.cpp.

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
#include "agent/runtime/reply_draft.h"
#include "features/chat/chat_entry_events.h"
#include "features/chat/chat_services.h"
#include "features/chat/chat_state.h"
#include "features/chat/conversation_save_queue.h"
#include "features/chat/tool_call_status.h"
#include "features/git/chat_worktrees.h"
#include "shared/models/skill.h"

namespace pelto {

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

class ChatController : public QObject {
    Q_OBJECT

public:
    // Starts reading the chat list.
    explicit ChatController(ChatServices services, QObject *parent = nullptr);
    ~ChatController() override;

    const ChatState &state() const { return *state_; }
    std::shared_ptr<const ChatState> snapshot() const { return state_; }
    // Completes once the chat list read at start was taken in, or failed.
    QCoro::Task<void> loaded();
    // Completes once no save runs or waits.
    QCoro::Task<void> saved();

    // Completes when the reply has ended or was not started.
    QCoro::Task<void> send(QString text, SendOptions options = {});
    void stop(std::optional<QString> chatId = std::nullopt);
    // Sends the chat's queued message when the chat is idle.
    QCoro::Task<void> sendQueuedMessage(std::optional<QString> chatId = std::nullopt);
    void queue(QString text, std::vector<Attachment> attachments = {}, std::optional<QString> chatId = std::nullopt);
    std::optional<QueuedMessage> takeQueuedMessage(std::optional<QString> chatId = std::nullopt);
    void setArchived(const QSet<QString> &ids, bool archived = true);
    // Answers the chat's pending question about a tool call.
    void approveToolCall(bool yes, std::optional<QString> chatId = std::nullopt);

    // Opens a chat (none: the new-chat view); it stops counting as unread.
    void select(std::optional<QString> chatId);
    // Reads the messages of a chat listed without them; a chat has no new message before that.
    QCoro::Task<void> loadMessages(QString chatId);
    void rename(const QString &chatId, const QString &title);
    void setDraftWorkingDirectory(std::optional<QString> folder);

    // Where a call of a chat's message stands; `cancelled` for a call that is not there.
    ToolCallStatus toolCallStatus(const QString &chatId, qsizetype message, qsizetype call) const;
    // The call the chat's reply waits on the user for, if any.
    std::shared_ptr<ToolApproval> pendingApproval(const QString &chatId) const;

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
    using Lifetime = std::shared_ptr<bool>;
    using MessageBuilder = std::function<MessageList(const MessageList &messages, const std::vector<Skill> &skills)>;
    struct GenerateOptions {
        bool continuing = false;
        std::optional<QString> conversationId;
        bool submitted = false;
        QString title;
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

    // Sending and finishing
    void finish(const QString &id, bool sendQueued = false);
    void failReply(const QString &id, const std::exception_ptr &error);
    static MessageBuilder sendBuilder(QString text, SendOptions options, QDateTime sentAt);

    // Writing a reply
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

    // Titles, summaries, cost, stop hooks and worktrees
    QCoro::Task<void> nameConversation(QString id, QString title, std::optional<AiSettings> settings);
    QCoro::Task<bool> summarize(QString id, std::shared_ptr<genkit::Genkit> instance,
                                std::shared_ptr<llm::CancelToken> cancel, genkit::ModelReference model,
                                AiSettings settings);
    double costOf(const QString &id, const AiSettings &settings, runtime::ReplyDraft *draft) const;
    QCoro::Task<void> runStopHooks(QString id, std::shared_ptr<const hooks::ReplyHooks> hooks,
                                   std::vector<ChatMessage> sent, std::shared_ptr<Run> run);
    QCoro::Task<std::optional<CreatedChatWorktree>> newChatWorktree(QString folder, QString title);

    // Approvals
    QCoro::Task<bool> askApproval(QString id, ToolCall call);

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
    std::map<QString, std::shared_ptr<ToolApproval>> approvals_;
    std::map<QString, qint64> roundsRunning_;
    std::map<QString, QSet<QString>> allowedApps_;
    hooks::HookSessions hookSessions_;
    std::optional<bool> newChatAutoRun_;

    // Outlives the controller while a save it started still runs.
    ConversationSaveQueue *saves_;
    std::map<QString, std::pair<ConversationPtr, ConversationPtr>> savedForms_;
    QSet<QString> loadingIds_;
    bool listAccepted_ = false;
    bool listSettled_ = false;
    bool saveFailed_ = false;
    std::shared_ptr<void> saveRetry_;
};

}  // namespace pelto

Q_DECLARE_METATYPE(pelto::ReplyOutcome)
