/*
 * Keeps the list of subagents running in the background, from start until their report has been
 * handed over. start lists an entry and launches runWork, which awaits the work, records how it
 * ended, and then tells onChanged, the agentEnded signal and onReport, in that order. A report is
 * handed over once, through takeReports, a check or a stop by the model, and the entry's delivered
 * flag keeps it from being offered again. The list lives in a shared State that running work
 * reaches only through a weak pointer, so work that outlives this object finds nothing to update.
 * close cancels everything and silences the callbacks.
 */
#include "agent/runtime/background_agents.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "agent/runtime/failure_text.h"

namespace pelto::runtime {

// Held by the object and, for a while, by waits and by work that is just ending, so it can outlive
// its owner. The QPointer turns null when the owner is destroyed.
struct BackgroundAgents::State {
    struct Entry {
        BackgroundAgent agent;
        std::shared_ptr<llm::CancelToken> cancel;
    };
    QPointer<BackgroundAgents> owner;
    std::function<void(const BackgroundAgent &)> onChanged;
    std::function<void(const BackgroundAgent &)> onReport;
    std::vector<Entry> entries;  // in start order
    // Counts up and isn't lowered when an entry is removed, so an id isn't given out twice: after
    // agent-1 and agent-2 the next is agent-3, even if agent-2 is gone.
    int nextId = 1;
    bool closed = false;

    // The pointer is into a vector, so it holds only until an entry is added or removed.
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
    // A blank description falls back to the subagent type, so that the views have something to
    // show.
    agent.description = description.trimmed().isEmpty() ? subagentType : description.trimmed();
    agent.subagentType = subagentType;
    agent.call = call;
    agent.startedAt = QDateTime::currentDateTime();
    // The entry must be listed before the work starts. A QCoro task runs at once up to its first
    // suspension, so work that never suspends reaches the end of runWork, and its callbacks,
    // before start returns.
    state_->entries.push_back({agent, cancel});
    state_->announce(agent);

    std::weak_ptr<State> weak = state_;
    BackgroundAgentRun run;
    run.agentId = agentId;
    run.cancel = cancel;
    run.update = [weak, agentId](const std::function<ToolCall(const ToolCall &)> &change) {
        const auto state = weak.lock();
        State::Entry *entry = state ? state->find(agentId) : nullptr;
        // Updates that arrive after the end or after close are dropped; otherwise late progress
        // could overwrite the final call, for instance bring back a nested call already cleared.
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
    // Copied out first, because run is moved into the work and the token is needed afterwards to
    // tell a stop from a failure.
    const std::shared_ptr<llm::CancelToken> cancel = run.cancel;
    Json result;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> working = work(std::move(run));
        result = co_await working;
    } catch (...) {
        failure = std::current_exception();
    }
    // A thrown failure takes the same form as an error the work returned itself, so the code below
    // handles one kind of result.
    if (failure)
        result = Json{{"error", failureText(failure, QStringLiteral("The subagent failed."))}};
    const auto state = weak.lock();
    State::Entry *entry = state ? state->find(agentId) : nullptr;
    if (!entry)
        co_return;
    BackgroundAgent &agent = entry->agent;
    const bool summarized = result.is_object() && result.contains("summary") && result["summary"].is_string();
    // A text summary decides first: {"summary": "done"} is completed even if a cancel came in
    // meanwhile. Without one, a cancelled token means stopped and anything else failed, such as
    // {"error": "..."} with no cancel.
    agent.status = summarized              ? BackgroundAgentStatus::completed
                   : cancel->isCancelled() ? BackgroundAgentStatus::stopped
                                           : BackgroundAgentStatus::failed;
    // An ended agent no longer waits for permission, so the nested call must go or toJson would
    // still report it as waiting.
    agent.call.subCall.reset();
    if (result.is_object() && result.contains("toolUses") && result["toolUses"].is_number())
        agent.call.toolUses = static_cast<qint64>(result["toolUses"].get<double>());
    agent.result = result;
    agent.endedAt = QDateTime::currentDateTime();
    // After close the final state is recorded, but nobody is told.
    if (state->closed)
        co_return;
    // A copy, because a callback may start another agent, which can move the entries and leave the
    // reference dangling.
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
        // Marked before it is copied, so the returned records already say delivered and a second
        // call gives an empty list.
        entry.agent.delivered = true;
        state_->announce(entry.agent);
        taken.push_back(entry.agent);
    }
    return taken;
}

void BackgroundAgents::close() {
    if (state_->closed)
        return;
    // Set before the tokens are cancelled, so that work ending in response makes no announcements.
    // The flag also makes a second close, such as the one from the destructor, do nothing.
    state_->closed = true;
    for (State::Entry &entry : state_->entries)
        entry.cancel->cancel();
    emit closed();
}

void BackgroundAgents::deliver(const QString &agentId) {
    State::Entry *entry = state_->find(agentId);
    // A running agent is left undelivered, so its report still comes when it ends; one already
    // delivered isn't announced twice.
    if (!entry || entry->agent.status == BackgroundAgentStatus::running || entry->agent.delivered)
        return;
    entry->agent.delivered = true;
    state_->announce(entry->agent);
}

QCoro::Task<> BackgroundAgents::waitFor(std::function<bool()> ready, std::shared_ptr<llm::CancelToken> cancel,
                                        std::chrono::milliseconds wait) {
    // Conditions that already hold are checked up front, since their signals may have fired before
    // the connections below exist and wouldn't fire again.
    if (ready() || wait <= std::chrono::milliseconds(0) || state_->closed || (cancel && cancel->isCancelled()))
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Timeout, an agent's end, close and cancel may all call this; the check lets the first one
    // end the wait and the others do nothing.
    const auto finish = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    // The guard ends every connection and the timer with this wait, whichever way it ends.
    QObject guard;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &guard, finish);
    // The signal comes for any agent, so the condition is asked again: a wait for agent-2 goes on
    // when agent-1 ends.
    QObject::connect(this, &BackgroundAgents::agentEnded, &guard, [ready, finish] {
        if (ready())
            finish();
    });
    QObject::connect(this, &BackgroundAgents::closed, &guard, finish);
    if (cancel)
        QObject::connect(cancel.get(), &llm::CancelToken::cancelled, &guard, finish);
    timer.start(wait);
    QFuture<void> done = promise->future();
    co_await done;
}

QCoro::Task<std::optional<BackgroundAgent>> BackgroundAgents::check(QString agentId,
                                                                    std::shared_ptr<llm::CancelToken> cancel,
                                                                    std::chrono::milliseconds wait) {
    // An unknown id is answered at once instead of using up the wait.
    if (!state_->find(agentId))
        co_return std::nullopt;
    const std::shared_ptr<State> state = state_;
    const auto ended = [state, agentId] {
        const State::Entry *entry = state->find(agentId);
        return !entry || entry->agent.status != BackgroundAgentStatus::running;
    };
    QCoro::Task<> waiting = waitFor(ended, std::move(cancel), wait);
    co_await waiting;
    // Does nothing if the wait ran out with the agent still running. Otherwise the caller now has
    // the report, and it must not be handed over a second time.
    deliver(agentId);
    co_return (*this)[agentId];
}

QCoro::Task<std::vector<BackgroundAgent>> BackgroundAgents::checkAll(std::shared_ptr<llm::CancelToken> cancel,
                                                                     std::chrono::milliseconds wait) {
    if (hasRunning() && !hasReports()) {
        QCoro::Task<> waiting = waitFor([] { return true; }, std::move(cancel), wait);
        co_await waiting;
    }
    // The records returned below include these results, so they count as read. Running agents keep
    // their report for later.
    for (const State::Entry &entry : state_->entries)
        if (entry.agent.status != BackgroundAgentStatus::running && !entry.agent.delivered)
            deliver(entry.agent.agentId);
    co_return all();
}

QCoro::Task<std::optional<BackgroundAgent>> BackgroundAgents::stop(QString agentId, bool byModel) {
    State::Entry *entry = state_->find(agentId);
    if (!entry)
        co_return std::nullopt;
    if (entry->agent.status == BackgroundAgentStatus::running) {
        // Set before the cancel, because the work may end right inside it and hasReport must then
        // already say no. A stop by the user leaves the flag alone, so the model still gets a
        // report saying so.
        if (byModel) {
            entry->agent.stoppedByModel = true;
            state_->announce(entry->agent);
        }
        entry->cancel->cancel();
        const std::shared_ptr<State> state = state_;
        const auto ended = [state, agentId] {
            const State::Entry *found = state->find(agentId);
            return !found || found->agent.status != BackgroundAgentStatus::running;
        };
        // Work that is slow to react to the cancel holds the caller for at most five seconds; the
        // record returned may then still say running.
        QCoro::Task<> waiting = waitFor(ended, nullptr, std::chrono::seconds(5));
        co_await waiting;
    }
    if (byModel)
        deliver(agentId);
    co_return (*this)[agentId];
}

void BackgroundAgents::remove(const QString &agentId) {
    auto &entries = state_->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const State::Entry &entry) {
                                     // A running entry stays even when its id is given, since its
                                     // work still needs it to record the end. Removing an ended
                                     // one also drops a report not yet taken.
                                     return entry.agent.agentId == agentId &&
                                            entry.agent.status != BackgroundAgentStatus::running;
                                 }),
                  entries.end());
}

}  // namespace pelto::runtime
