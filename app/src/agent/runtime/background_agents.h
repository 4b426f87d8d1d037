#pragma once
// The background subagents of one chat. The set gives each agent an id, runs its work without
// waiting for it, records how it ended, tells the chat about every change, and keeps each finished
// agent's report until it has reached the model, which happens once whichever way it goes.
//
// Everything runs on the UI thread. The works keep only a weak hold on the set, so a chat that goes
// away while they run is not kept alive by them; `close` silences the set before that.

#include <QObject>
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
    // Stops every agent and announces nothing more.
    void close();

signals:
    // Fires each time an agent's work ends (while the set is open).
    void agentEnded();

private:
    struct State;
    static QCoro::Task<> runWork(std::weak_ptr<State> state, QString agentId, BackgroundWork work,
                                 BackgroundAgentRun run);
    void changed(const BackgroundAgent &agent);

    std::shared_ptr<State> state_;
};

}  // namespace pelto::runtime
