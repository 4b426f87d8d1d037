// How a chat, or the next new chat while none is selected, is set up: archived and pinned, its
// model or outside agent with its options, its permission switches, its worktree and its folder;
// and the start-up defaults of the draft.
#include <QDebug>
#include <QFileInfo>

#include "agent/external/external_agent.h"
#include "agent/permissions/path_access.h"
#include "features/chat/auto_archive_controller.h"
#include "features/chat/chat_controller.h"
#include "features/project/project_models.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

const QString kNewChatAutoRunKey = QStringLiteral("new_chat_auto_run_commands.v1");

// Sets one option and keeps the order of the rest: b=3 on {a=1, b=2} gives {a=1, b=3}, and c=4 is
// then added at the end.
TextMap withOption(TextMap options, const QString &id, const QString &value) {
    for (auto &entry : options)
        if (entry.first == id) {
            entry.second = value;
            return options;
        }
    options.emplace_back(id, value);
    return options;
}

// Nothing has changed the messages since they were remembered: they are the very same objects.
bool sameMessages(const MessageList &a, const MessageList &b) {
    // The sizes must match too: a list of four and the same list grown to five share a prefix of
    // four, which equals the first one's size. Messages rebuilt with equal text don't count as the
    // same.
    return a.size() == b.size() && a.sharedPrefix(b) == a.size();
}

// The first folder that still exists and is not above the home folder; run off the UI thread.
std::optional<QString> firstUsableFolder(const QStringList &folders) {
    // The order of the list is the order of preference; the first match ends the search.
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir() && !holdsHomeDirectory(folder))
            return folder;
    return std::nullopt;
}

}  // namespace

// Archives or unarchives the given chats and returns the id selected before, which a caller can
// hand to undoArchive() to get back to it.
std::optional<QString> ChatController::setArchived(const QSet<QString> &ids, bool archived) {
    // Read before anything changes, since the selection may move further down.
    const std::optional<QString> previous = state_->selectedId;
    const QDateTime now = services_.clock->now();
    ChatState next = *state_;
    for (ConversationPtr &chat : next.conversations) {
        // Chats already in the wanted state are skipped, so unarchiving one that is not archived
        // doesn't renew its idle period.
        if (!ids.contains(chat->id) || chat->archived == archived)
            continue;
        Conversation changed = *chat;
        changed.archived = archived;
        // A chat taken out of the archive gets a full idle period again.
        if (!archived)
            changed.unarchivedAt = now;
        chat = std::make_shared<const Conversation>(std::move(changed));
    }
    setState(std::move(next));
    save();
    // The selected chat was archived, so the view moves to the most recently updated chat outside
    // the archive, or to a new one if none is left. The loop reads the state already updated
    // above, so the chats just archived are passed over.
    if (archived && previous && ids.contains(*previous)) {
        ConversationPtr latest;
        for (const ConversationPtr &chat : state_->conversations)
            if (!chat->archived && (!latest || chat->updatedAt > latest->updatedAt))
                latest = chat;
        if (latest)
            select(latest->id);
        else
            newChat();
    }
    return previous;
}

// The chat to return to may have been deleted since, so it is looked up before it is selected.
void ChatController::undoArchive(const QSet<QString> &ids, std::optional<QString> chatToSelect) {
    setArchived(ids, false);
    if (chatToSelect && conversation(*chatToSelect))
        select(*chatToSelect);
}

// The place among the pinned chats is cleared both ways: a chat pinned again doesn't return to its
// old place, and gets one only through arrangePinned().
void ChatController::setPinned(const QString &chatId, bool pinned) {
    updateConversation(chatId, [pinned](Conversation chat) {
        chat.pinned = pinned;
        chat.pinOrder.reset();
        return chat;
    });
    save();
}

// Gives each listed chat its index as its place and pins it if it wasn't: for [b, a], b gets 0 and
// a gets 1. Chats not in the list are left alone, not unpinned, and ids without a chat have no
// effect. An id listed twice takes its last index.
void ChatController::arrangePinned(const QStringList &chatIds) {
    std::map<QString, qint64> positions;
    for (qsizetype i = 0; i < chatIds.size(); ++i)
        positions[chatIds[i]] = i;
    const QDateTime now = services_.clock->now();
    ChatState next = *state_;
    for (ConversationPtr &chat : next.conversations) {
        const auto position = positions.find(chat->id);
        // A chat already pinned at this place keeps its object, so only real changes make a new
        // version.
        if (position == positions.end() || (chat->pinned && chat->pinOrder == position->second && !chat->archived))
            continue;
        Conversation pinned = *chat;
        pinned.pinned = true;
        pinned.pinOrder = position->second;
        // Putting an archived chat among the pinned ones takes it out of the archive, with a full
        // idle period as in setArchived().
        if (pinned.archived) {
            pinned.archived = false;
            pinned.unarchivedAt = now;
        }
        chat = std::make_shared<const Conversation>(std::move(pinned));
    }
    setState(std::move(next));
    save();
}

void ChatController::setModel(const QString &chatId, std::optional<ChatModel> model) {
    updateConversation(chatId, [&model](Conversation chat) {
        chat.model = model;
        return chat;
    });
    save();
}

void ChatController::setDraftModel(std::optional<ChatModel> model) {
    ChatState next = *state_;
    next.draftModel = std::move(model);
    setState(std::move(next));
}

// The options saved in the settings for this agent, which a chat or draft starts from when it is
// switched to it. No agent means no options.
TextMap ChatController::agentDefaults(const std::optional<QString> &agent) const {
    if (!agent)
        return {};
    return services_.aiSettings->settings().externalAgentSetup(*agent).options();
}

// Changes the selected chat if that is a coordinator, otherwise the draft of the next new chat.
// The options always start from the new agent's defaults.
void ChatController::setDraftAgent(std::optional<QString> agent) {
    const TextMap options = agentDefaults(agent);
    const ConversationPtr selected = state_->selected();
    if (selected && selected->coordinator) {
        // Choosing the same setup again must not reach the reset below, which would make the chat
        // lose its running session.
        if (selected->agent == agent && sameTextMaps(selected->agentOptions, options))
            return;
        // A session belongs to the agent and options it was started with, so its id and cost go
        // when these change.
        updateConversation(selected->id, [&agent, &options](Conversation chat) {
            chat.agent = agent;
            chat.agentOptions = options;
            chat.agentSessionId.reset();
            chat.agentSessionCost.reset();
            return chat;
        });
        save();
        return;
    }
    if (agent == state_->draftAgent)
        return;
    // Remembered so that applyDraftAgent() doesn't put the project's own choice over the user's.
    draftAgentChosen_ = true;
    ChatState next = *state_;
    next.draftAgent = agent;
    next.draftAgentOptions = options;
    setState(std::move(next));
    // In a project the choice is the draft's alone; elsewhere it is the default of new chats.
    if (!projectModelKey(state_->draftWorkingDirectory)) {
        QCoro::Task<void> storing = services_.aiSettings->setAgent(agent);
        Q_UNUSED(storing);
    }
}

// Switches the selected chat to another agent, or passes the choice to setDraftAgent() when no
// chat or a coordinator is selected. A running chat is not switched. Going from one outside agent
// to another and straight back takes up the first one's session again, provided no message changed
// in between.
void ChatController::setSelectedAgent(std::optional<QString> agent) {
    const ConversationPtr chat = state_->selected();
    if (!state_->selectedId || (chat && chat->coordinator)) {
        setDraftAgent(std::move(agent));
        return;
    }
    if (!chat || chat->agent == agent || state_->isRunning(chat->id))
        return;
    const QString id = chat->id;
    std::optional<AgentSession> previous;
    // Taken out whether or not it fits: a remembered session is good for the next switch only.
    // This has to come before the store below, which uses the same key.
    if (const auto found = previousAgentSessions_.find(id); found != previousAgentSessions_.end()) {
        previous = std::move(found->second);
        previousAgentSessions_.erase(found);
    }
    // The session knows the conversation only as it was when it was left, so any change of the
    // messages since then rules it out. The options and cost come back along with the id.
    if (previous && previous->agent == agent && sameMessages(previous->messages, chat->messages)) {
        updateConversation(id, [&previous](Conversation restored) {
            restored.agent = previous->agent;
            restored.agentOptions = previous->options;
            restored.agentSessionId = previous->sessionId;
            restored.agentSessionCost = previous->cost;
            return restored;
        });
        save();
        return;
    }
    // Only an outside agent with a session has something to return to. The messages are kept with
    // it for the comparison at the next switch.
    if (externalAgentFromId(chat->agent) && chat->agentSessionId)
        previousAgentSessions_[id] =
            AgentSession{chat->agent, chat->messages, chat->agentOptions, chat->agentSessionCost, chat->agentSessionId};
    // A fresh start with the new agent: its default options and no session.
    const TextMap options = agentDefaults(agent);
    updateConversation(id, [&agent, &options](Conversation switched) {
        switched.agent = agent;
        switched.agentOptions = options;
        switched.agentSessionId.reset();
        switched.agentSessionCost.reset();
        return switched;
    });
    save();
}

// With a chat selected the option changes for that chat alone. Without one it goes into the draft
// and, if the draft has an outside agent, also into the settings, where agentDefaults() finds it
// for later chats.
void ChatController::setSelectedAgentOption(const QString &optionId, const QString &value) {
    if (const std::optional<QString> id = state_->selectedId) {
        updateConversation(*id, [&optionId, &value](Conversation chat) {
            chat.agentOptions = withOption(chat.agentOptions, optionId, value);
            return chat;
        });
        save();
        return;
    }
    draftAgentChosen_ = true;
    ChatState next = *state_;
    next.draftAgentOptions = withOption(next.draftAgentOptions, optionId, value);
    setState(std::move(next));
    if (const std::optional<QString> agent = state_->draftAgent; externalAgentFromId(agent)) {
        QCoro::Task<void> storing = services_.aiSettings->setExternalAgentOption(*agent, optionId, value);
        Q_UNUSED(storing);
    }
}

void ChatController::setAutoRunCommands(const QString &chatId, bool on) {
    updateConversation(chatId, [on](Conversation chat) {
        chat.autoRunCommands = on;
        return chat;
    });
    save();
}

void ChatController::setAcceptEdits(const QString &chatId, bool on) {
    updateConversation(chatId, [on](Conversation chat) {
        chat.acceptEdits = on;
        return chat;
    });
    save();
}

void ChatController::setPlanMode(const QString &chatId, bool on) {
    updateConversation(chatId, [on](Conversation chat) {
        chat.planMode = on;
        return chat;
    });
    save();
}

// Unlike the other switches, this one is also stored as the default of new chats, even when it is
// flipped in an existing chat.
void ChatController::setSelectedAutoRunCommands(bool on) {
    QCoro::Task<void> storing = saveNewChatAutoRun(on);
    Q_UNUSED(storing);
    if (const std::optional<QString> id = state_->selectedId) {
        setAutoRunCommands(*id, on);
        return;
    }
    ChatState next = *state_;
    next.draftAutoRunCommands = on;
    setState(std::move(next));
}

// Affects the selected chat or the draft only; nothing is stored for later new chats. Plan mode
// below works alike.
void ChatController::setSelectedAcceptEdits(bool on) {
    if (const std::optional<QString> id = state_->selectedId) {
        setAcceptEdits(*id, on);
        return;
    }
    ChatState next = *state_;
    next.draftAcceptEdits = on;
    setState(std::move(next));
}

void ChatController::setSelectedPlanMode(bool on) {
    if (const std::optional<QString> id = state_->selectedId) {
        setPlanMode(*id, on);
        return;
    }
    ChatState next = *state_;
    next.draftPlanMode = on;
    setState(std::move(next));
}

void ChatController::setDraftUseWorktree(bool on) {
    ChatState next = *state_;
    next.draftUseWorktree = on;
    setState(std::move(next));
}

void ChatController::setDraftWorktreeBase(std::optional<QString> branch) {
    ChatState next = *state_;
    next.draftWorktreeBase = std::move(branch);
    setState(std::move(next));
}

// Sets the folder of the draft and, if a chat is selected, of that chat too. Null means working
// without a folder.
void ChatController::setWorkingDirectory(std::optional<QString> folder) {
    // An agent let loose on the whole home folder (or all of the disk) is never what was meant.
    if (folder && holdsHomeDirectory(*folder))
        return;
    // Set only after the check above, so a refused folder doesn't count as a choice and
    // loadLastFolder() may still fill the draft in.
    draftFolderChosen_ = true;
    if (folder) {
        lastRecentFolder_ = folder;
        if (services_.addRecentFolder)
            services_.addRecentFolder(*folder);
    }
    ChatState next = *state_;
    // The base branch was picked in the old folder and may not exist in the new one; setting the
    // same folder again keeps it.
    if (next.draftWorkingDirectory != folder)
        next.draftWorktreeBase.reset();
    next.draftWorkingDirectory = folder;
    next.draftModel.reset();
    // Copied out because the state is moved away on the next line.
    const std::optional<QString> id = next.selectedId;
    setState(std::move(next));
    if (!id) {
        // An agent picked for the former folder doesn't carry over: with the flag cleared,
        // applyDraftAgent() looks up what the new folder asks for.
        draftAgentChosen_ = false;
        applyDraftAgent();
        return;
    }
    updateConversation(*id, [&folder](Conversation chat) {
        chat.workingDirectory = folder;
        return chat;
    });
    save();
}

// Works out the agent and options of the next new chat from its folder. The project's choice goes
// before the app's settings, and an agent the user picked for a draft in a project goes before
// both. Nothing happens while a chat is selected.
void ChatController::applyDraftAgent() {
    if (state_->selectedId)
        return;
    const std::optional<QString> folder = state_->draftWorkingDirectory;
    if (draftAgentChosen_ && projectModelKey(folder))
        return;
    const AiSettings &settings = services_.aiSettings->settings();
    const std::optional<ModelChoice> choice =
        services_.projectModels ? services_.projectModels->value().choiceFor(folder) : std::nullopt;
    std::optional<QString> agent;
    TextMap options;
    // Three cases: a project choice with an agent takes that agent's defaults with the project's
    // options laid over them, so a default x=1 and a project x=2 give x=2; a project choice
    // without an agent leaves the draft with none; no project choice falls back to the agent in
    // the settings.
    if (choice && choice->agent) {
        agent = choice->agent;
        options = agentDefaults(agent);
        for (const auto &[option, value] : choice->options)
            options = withOption(std::move(options), option, value);
    } else if (!choice) {
        agent = settings.agent;
        options = agentDefaults(agent);
    }
    // An equal result leaves the state untouched, so no needless change is announced.
    if (agent == state_->draftAgent && sameTextMaps(options, state_->draftAgentOptions))
        return;
    ChatState next = *state_;
    next.draftAgent = agent;
    next.draftAgentOptions = options;
    setState(std::move(next));
}

QCoro::Task<void> ChatController::loadNewChatAutoRun() {
    if (!services_.preferences)
        co_return;
    bool on = false;
    try {
        const std::optional<Json> stored = services_.preferences->value(kNewChatAutoRunKey);
        // Only a stored true turns it on. A missing value or one of another type counts as off,
        // and the type is checked first because get<bool>() throws on anything else.
        on = stored && stored->is_boolean() && stored->get<bool>();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Failed to read whether new chats auto-run commands: ") +
                                  QString::fromUtf8(error.what());
        co_return;
    }
    // A choice the user made while this was read stands.
    if (!*alive_ || newChatAutoRun_)
        co_return;
    newChatAutoRun_ = on;
    // A stored off leaves the draft as it is, and a selected chat keeps its own switch.
    if (on && !state_->selectedId) {
        ChatState next = *state_;
        next.draftAutoRunCommands = true;
        setState(std::move(next));
    }
}

QCoro::Task<void> ChatController::saveNewChatAutoRun(bool on) {
    // Set before the write is awaited, so the choice counts at once and stays for this session
    // even if the write fails.
    newChatAutoRun_ = on;
    if (!services_.preferences)
        co_return;
    // The coroutine holds its own share, so the preferences outlive the write even if the
    // controller doesn't. No member is touched after the wait, which is why no alive check
    // follows.
    const std::shared_ptr<Preferences> preferences = services_.preferences;
    try {
        QCoro::Task<void> writing = preferences->setValue(kNewChatAutoRunKey, Json(on));
        co_await writing;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Failed to save whether new chats auto-run commands: ") +
                                  QString::fromUtf8(error.what());
    }
}

// Offers the last usable folder as the draft's folder at start. It waits twice, for the list and
// for the check of the folders, and the user may act during both, so everything is checked again
// afterwards.
QCoro::Task<void> ChatController::loadLastFolder() {
    if (!services_.recentFolders)
        co_return;
    const Lifetime alive = alive_;
    QStringList folders;
    try {
        QCoro::Task<QStringList> reading = services_.recentFolders();
        folders = co_await reading;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Failed to read recent folders: ") + QString::fromUtf8(error.what());
        co_return;
    }
    // The list is copied into the work, which runs on another thread and must not touch the
    // controller. Looking at folders can block, for example on a network drive that doesn't
    // answer.
    std::function<std::optional<QString>(const StopToken &)> work = [folders](const StopToken &) {
        return firstUsableFolder(folders);
    };
    QCoro::Task<std::optional<QString>> checking = runStoppable<std::optional<QString>>(std::move(work));
    const std::optional<QString> last = co_await checking;
    // Any folder choice made meanwhile wins, including the choice of no folder.
    if (!*alive || draftFolderChosen_)
        co_return;
    // Remembered even when the draft is not changed below, and empty when no folder was usable.
    lastRecentFolder_ = last;
    if (!last || state_->selectedId || state_->draftWorkingDirectory)
        co_return;
    ChatState next = *state_;
    next.draftWorkingDirectory = last;
    setState(std::move(next));
    // The folder may belong to a project with its own choice of agent.
    applyDraftAgent();
}

// Archives chats left idle for the given time and returns their ids. It waits for the chat list
// first, or a call at start would find nothing to look at.
QCoro::Task<QSet<QString>> ChatController::archiveIdle(std::chrono::milliseconds idleFor, QSet<QString> leaveAlone) {
    const Lifetime alive = alive_;
    QCoro::Task<void> loading = loaded();
    co_await loading;
    if (!*alive)
        co_return {};
    const QDateTime now = services_.clock->now();
    // This reference holds only until the state is replaced, so the loop just collects ids and
    // setArchived() runs once after it.
    const ChatState &state = *state_;
    QSet<QString> archived;
    for (const ConversationPtr &chat : state.conversations) {
        const QString &id = chat->id;
        const std::vector<runtime::BackgroundAgent> *agents = state.backgroundAgents.find(id);
        // Idle time alone is not enough: a chat stays if it is selected, excluded by the caller,
        // at work, waiting for an approval, unread, holding a queued message or still listing
        // background agents.
        if (!idleEnoughToArchive(*chat, idleFor, now) || state.selectedId == id || leaveAlone.contains(id) ||
            state.generatingIds.contains(id) || state.compactingIds.contains(id) ||
            state.awaitingApprovalIds.contains(id) || state.unreadIds.contains(id) ||
            state.queuedMessages.contains(id) || (agents && !agents->empty()))
            continue;
        archived.insert(id);
    }
    // With nothing to archive, the call is skipped and with it a save of the whole list.
    if (!archived.isEmpty())
        setArchived(archived);
    co_return archived;
}

}  // namespace pelto
