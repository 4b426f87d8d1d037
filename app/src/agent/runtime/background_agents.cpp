#include "agent/runtime/background_agents.h"

#include <QPointer>

#include "agent/runtime/failure_text.h"

namespace pelto::runtime {

struct BackgroundAgents::State {
    struct Entry {
        BackgroundAgent agent;
        std::shared_ptr<llm::CancelToken> cancel;
    };
    QPointer<BackgroundAgents> owner;
    std::function<void(const BackgroundAgent &)> onChanged;
    std::function<void(const BackgroundAgent &)> onReport;
    std::vector<Entry> entries;  // in start order
    int nextId = 1;
    bool closed = false;

    Entry *find(const QString &agentId) {
        for (Entry &entry : entries)
            if (entry.agent.agentId == agentId)
                return &entry;
        return nullptr;
    }
    void announce(const BackgroundAgent &agent) {
        if (!closed && onChanged)
            onChanged(agent);
    }
};

BackgroundAgents::BackgroundAgents(std::function<void(const BackgroundAgent &)> onChanged,
                                   std::function<void(const BackgroundAgent &)> onReport)
    : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->onChanged = std::move(onChanged);
    state_->onReport = std::move(onReport);
}

BackgroundAgents::~BackgroundAgents() { close(); }

QString BackgroundAgents::start(const ToolCall &call, const QString &description, const QString &subagentType,
                                BackgroundWork work) {
    const QString agentId = QStringLiteral("agent-%1").arg(state_->nextId++);
    auto cancel = std::make_shared<llm::CancelToken>();
    BackgroundAgent agent;
    agent.agentId = agentId;
    agent.description = description.trimmed().isEmpty() ? subagentType : description.trimmed();
    agent.subagentType = subagentType;
    agent.call = call;
    agent.startedAt = QDateTime::currentDateTime();
    state_->entries.push_back({agent, cancel});
    state_->announce(agent);

    std::weak_ptr<State> weak = state_;
    BackgroundAgentRun run;
    run.agentId = agentId;
    run.cancel = cancel;
    run.update = [weak, agentId](const std::function<ToolCall(const ToolCall &)> &change) {
        const auto state = weak.lock();
        State::Entry *entry = state ? state->find(agentId) : nullptr;
        if (!entry || state->closed || entry->agent.status != BackgroundAgentStatus::running)
            return;
        entry->agent.call = change(entry->agent.call);
        state->announce(entry->agent);
    };
    // Dropping the task leaves the work running on its own; it frees itself when it ends.
    QCoro::Task<> running = runWork(weak, agentId, std::move(work), std::move(run));
    return agentId;
}

QCoro::Task<> BackgroundAgents::runWork(std::weak_ptr<State> weak, QString agentId, BackgroundWork work,
                                        BackgroundAgentRun run) {
    const std::shared_ptr<llm::CancelToken> cancel = run.cancel;
    Json result;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> working = work(std::move(run));
        result = co_await working;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        result = Json{{"error", failureText(failure, QStringLiteral("The subagent failed."))}};
    const auto state = weak.lock();
    State::Entry *entry = state ? state->find(agentId) : nullptr;
    if (!entry)
        co_return;
    BackgroundAgent &agent = entry->agent;
    const bool summarized = result.is_object() && result.contains("summary") && result["summary"].is_string();
    agent.status = summarized              ? BackgroundAgentStatus::completed
                   : cancel->isCancelled() ? BackgroundAgentStatus::stopped
                                           : BackgroundAgentStatus::failed;
    agent.call.subCall.reset();
    if (result.is_object() && result.contains("toolUses") && result["toolUses"].is_number())
        agent.call.toolUses = static_cast<qint64>(result["toolUses"].get<double>());
    agent.result = result;
    agent.endedAt = QDateTime::currentDateTime();
    if (state->closed)
        co_return;
    const BackgroundAgent ended = agent;
    state->announce(ended);
    if (state->owner)
        emit state->owner->agentEnded();
    if (ended.hasReport() && state->onReport)
        state->onReport(ended);
}

std::optional<BackgroundAgent> BackgroundAgents::operator[](const QString &agentId) const {
    if (const State::Entry *entry = state_->find(agentId))
        return entry->agent;
    return std::nullopt;
}

std::vector<BackgroundAgent> BackgroundAgents::all() const {
    std::vector<BackgroundAgent> agents;
    for (const State::Entry &entry : state_->entries)
        agents.push_back(entry.agent);
    return agents;
}

bool BackgroundAgents::hasReports() const {
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [](const State::Entry &entry) { return entry.agent.hasReport(); });
}

bool BackgroundAgents::hasRunning() const {
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [](const State::Entry &entry) { return entry.agent.status == BackgroundAgentStatus::running; });
}

std::vector<BackgroundAgent> BackgroundAgents::takeReports() {
    std::vector<BackgroundAgent> taken;
    for (State::Entry &entry : state_->entries) {
        if (!entry.agent.hasReport())
            continue;
        entry.agent.delivered = true;
        state_->announce(entry.agent);
        taken.push_back(entry.agent);
    }
    return taken;
}

void BackgroundAgents::close() {
    if (state_->closed)
        return;
    state_->closed = true;
    for (State::Entry &entry : state_->entries)
        entry.cancel->cancel();
}

}  // namespace pelto::runtime
