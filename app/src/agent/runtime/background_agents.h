#pragma once
// The background subagents of one chat. The set gives each agent an id, runs its work without
// waiting for it, records how it ended, tells the chat about every change, and keeps each finished
// agent's report until it has reached the model, which happens once whichever way it goes.
//
// Everything runs on the UI thread. The works keep only a weak hold on the set, so a chat that goes
// away while they run is not kept alive by them; `close` silences the set before that.

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/llm/http/cancel_token.h"
#include "agent/runtime/background_agent.h"

namespace pelto::runtime {

// What an agent's work gets: its id, its stop signal, and a way to keep the starting call current.
struct BackgroundAgentRun {
    QString agentId;
    std::shared_ptr<llm::CancelToken> cancel;
    // Applies a change to the agent's call while it runs and the set is open; ignored afterwards.
    std::function<void(const std::function<ToolCall(const ToolCall &)> &)> update;

    bool isActive() const { return !cancel->isCancelled(); }
};

using BackgroundWork = std::function<QCoro::Task<Json>(BackgroundAgentRun run)>;

class BackgroundAgents : public QObject {
    Q_OBJECT
public:
    BackgroundAgents(std::function<void(const BackgroundAgent &)> onChanged,
                     std::function<void(const BackgroundAgent &)> onReport);
    ~BackgroundAgents() override;

    // Starts the work and returns the new agent's id at once. A blank description shows the type.
    QString start(const ToolCall &call, const QString &description, const QString &subagentType, BackgroundWork work);

    std::optional<BackgroundAgent> operator[](const QString &agentId) const;
    // In start order.
    std::vector<BackgroundAgent> all() const;
    bool hasReports() const;
    bool hasRunning() const;
    // Marks every ended, undelivered agent not stopped by the model delivered and returns them.
    std::vector<BackgroundAgent> takeReports();
    // Stops every agent and announces nothing more; releases every waiting check.
    void close();

    // The agent after waiting up to `wait` for it to end (or `cancel` to fire), marked delivered
    // once it has ended; none for an unknown id.
    QCoro::Task<std::optional<BackgroundAgent>> check(QString agentId, std::shared_ptr<llm::CancelToken> cancel,
                                                      std::chrono::milliseconds wait);
    // Every agent, after waiting up to `wait` for one to end when some run and no report waits;
    // every ended agent is then marked delivered.
    QCoro::Task<std::vector<BackgroundAgent>> checkAll(std::shared_ptr<llm::CancelToken> cancel,
                                                       std::chrono::milliseconds wait);
    // Cancels a running agent and waits up to five seconds for it to end. Stopped by the model, it
    // is delivered with that: the model knows, so no report follows. None for an unknown id.
    QCoro::Task<std::optional<BackgroundAgent>> stop(QString agentId, bool byModel = false);
    // Forgets an agent that has ended; a running one stays.
    void remove(const QString &agentId);

signals:
    // Fires each time an agent's work ends (while the set is open).
    void agentEnded();
    void closed();

private:
    // Returns once `ready` holds after an agent ended, the wait passed, the token fired or the set
    // closed.
    QCoro::Task<> waitFor(std::function<bool()> ready, std::shared_ptr<llm::CancelToken> cancel,
                          std::chrono::milliseconds wait);
    void deliver(const QString &agentId);
    struct State;
    static QCoro::Task<> runWork(std::weak_ptr<State> state, QString agentId, BackgroundWork work,
                                 BackgroundAgentRun run);
    void changed(const BackgroundAgent &agent);

    std::shared_ptr<State> state_;
};

}  // namespace pelto::runtime
