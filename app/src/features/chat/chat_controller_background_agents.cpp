// The background subagents a chat's own agent started: their questions, the tokens they spend,
// the reports they leave for the model, and stopping, removing and closing them.
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"

namespace pelto {

// Keeps one runtime::BackgroundAgents object per chat id, made at first use and tied to the
// controller by two callbacks. The first copies the chat's agent list into ChatState and refuses
// the open approvals of an agent that is no longer running; the second starts a reply carrying the
// waiting reports. Dropping an approval answers it with false, so the coroutine waiting on it can
// finish. Closing erases the map entry before it calls close(), so later lookups by that chat id
// find nothing.
std::shared_ptr<runtime::BackgroundAgents> ChatController::backgroundAgents(const QString &chatId) {
    if (const auto found = backgroundAgents_.find(chatId); found != backgroundAgents_.end())
        return found->second;
    // The agents object is shared and can outlive the controller, so both callbacks hold this flag
    // and test it before they use this.
    const Lifetime alive = alive_;
    auto agents = std::make_shared<runtime::BackgroundAgents>(
        [this, alive, chatId](const runtime::BackgroundAgent &agent) {
            if (*alive)
                backgroundAgentChanged(chatId, agent);
        },
        [this, alive, chatId](const runtime::BackgroundAgent &) {
            if (!*alive)
                return;
            // A finished agent wakes a chat that has nothing else going on.
            QCoro::Task<void> delivering = deliverReports(chatId);
            Q_UNUSED(delivering);
        });
    backgroundAgents_[chatId] = agents;
    return agents;
}

void ChatController::backgroundAgentChanged(const QString &id, const runtime::BackgroundAgent &agent) {
    // Only looked up, not created: a change that arrives after closeBackgroundAgents has erased
    // the entry ends here and does not put the agents back into the state.
    const auto agents = backgroundAgents_.find(id);
    if (agents == backgroundAgents_.end())
        return;
    ChatState next = *state_;
    next.backgroundAgents = next.backgroundAgents.with(id, agents->second->all());
    setState(std::move(next));
    // An agent that ended asks nothing more.
    if (agent.status != runtime::BackgroundAgentStatus::running)
        dropBackgroundAsks(id, agent.agentId);
}

// The strings and the call are taken by value, so the coroutine frame owns them while it is
// suspended. A false result can mean the user refused, or that the agent ended, was stopped or had
// its chat closed.
QCoro::Task<bool> ChatController::askBackgroundApproval(QString chatId, QString agentId, ToolCall call) {
    const std::shared_ptr<ToolApproval> approval = approvals_.askBackground(chatId, agentId, std::move(call));
    showApprovals(chatId);
    QCoro::Task<bool> answering = approval->answered();
    const bool yes = co_await answering;
    co_return yes;
}

void ChatController::dropBackgroundAsks(const QString &id, const QString &agentId) {
    const std::vector<std::shared_ptr<ToolApproval>> dropped = approvals_.takeBackground(id, agentId);
    if (dropped.empty())
        return;
    showApprovals(id);
    for (const std::shared_ptr<ToolApproval> &approval : dropped)
        approval->answer(false);
}

void ChatController::closeBackgroundAgents(const QString &id) {
    if (const auto agents = backgroundAgents_.find(id); agents != backgroundAgents_.end()) {
        // This copy keeps the object alive once its map entry is erased.
        const std::shared_ptr<runtime::BackgroundAgents> closing = agents->second;
        backgroundAgents_.erase(agents);
        closing->close();
    }
    const std::vector<std::shared_ptr<ToolApproval>> asks = approvals_.takeBackground(id);
    showApprovals(id);
    ChatState next = *state_;
    next.backgroundAgents = next.backgroundAgents.without(id);
    setState(std::move(next));
    // Answered last, when the state no longer lists the agents, because an answer can resume code
    // that looks at it.
    for (const std::shared_ptr<ToolApproval> &approval : asks)
        approval->answer(false);
}

// Tokens go to the reply being written if the chat has a draft, otherwise to its last model
// message; without either they are not counted.
void ChatController::addBackgroundUsage(const QString &chatId, const TokenUsage &usage) {
    if (const auto draft = drafts_.find(chatId); draft != drafts_.end()) {
        draft->second->addUsage(usage);
        return;
    }
    const ConversationPtr chat = conversation(chatId);
    if (!chat)
        return;
    const MessageList &messages = chat->messages;
    std::optional<std::size_t> last;
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0 and
    // an empty list is skipped. For user, model, user it visits 2, then stops at 1.
    for (std::size_t i = messages.size(); i-- > 0;)
        if (messages[i].role == ChatRole::model) {
            last = i;
            break;
        }
    if (!last)
        return;
    updateMessages(chatId, [&usage, at = *last](MessageList held) {
        ChatMessage reply = held[at];
        reply.usage = reply.usage.value_or(TokenUsage()) + usage;
        held.set(at, std::move(reply));
        return held;
    });
    save();
}

bool ChatController::hasReports(const QString &id) const {
    const auto agents = backgroundAgents_.find(id);
    return agents != backgroundAgents_.end() && agents->second->hasReports();
}

std::vector<AgentReport> ChatController::takeReports(const QString &id) {
    std::vector<AgentReport> reports;
    const auto agents = backgroundAgents_.find(id);
    if (agents == backgroundAgents_.end())
        return reports;
    for (const runtime::BackgroundAgent &agent : agents->second->takeReports())
        reports.push_back({agent.agentId, agent.description, agent.tool(),
                           runtime::backgroundAgentStatusName(agent.status), runtime::backgroundReportPrompt(agent)});
    return reports;
}

QCoro::Task<void> ChatController::deliverReports(QString id) {
    if (state_->isBusy(id) || !hasReports(id))
        co_return;
    GenerateOptions options;
    options.conversationId = id;
    // The reports are taken when the builder runs, not here, so until then they stay with their
    // agents.
    MessageBuilder build = [this](const QString &chatId, const MessageList &messages, const std::vector<Skill> &) {
        MessageList built = messages;
        ChatMessage reports(ChatRole::user, QString());
        reports.agentReports = takeReports(chatId);
        reports.sentAt = services_.clock->now();
        built.push_back(std::move(reports));
        built.push_back(ChatMessage(ChatRole::model, QString()));
        return built;
    };
    QCoro::Task<void> writing = generate(std::move(build), std::move(options));
    co_await writing;
}

void ChatController::removeBackgroundAgent(const QString &agentId) {
    const std::optional<QString> id = state_->selectedId;
    const auto agents = id ? backgroundAgents_.find(*id) : backgroundAgents_.end();
    if (agents == backgroundAgents_.end())
        return;
    const std::optional<runtime::BackgroundAgent> agent = (*agents->second)[agentId];
    // A report the model has not had yet would be lost with its agent.
    if (!agent || agent->hasReport())
        return;
    agents->second->remove(agentId);
    ChatState next = *state_;
    next.backgroundAgents = next.backgroundAgents.with(*id, agents->second->all());
    setState(std::move(next));
}

QCoro::Task<void> ChatController::stopBackgroundAgent(QString agentId) {
    const std::optional<QString> id = state_->selectedId;
    const auto agents = id ? backgroundAgents_.find(*id) : backgroundAgents_.end();
    if (agents == backgroundAgents_.end())
        co_return;
    // The chat can be closed during the wait below, which erases the map entry, so the object is
    // held here instead of through the iterator.
    const std::shared_ptr<runtime::BackgroundAgents> held = agents->second;
    // Refused before the stop, so the agent is not left waiting for an approval while its stop is
    // awaited.
    dropBackgroundAsks(*id, agentId);
    QCoro::Task<std::optional<runtime::BackgroundAgent>> stopping = held->stop(agentId);
    co_await stopping;
}

}  // namespace pelto
