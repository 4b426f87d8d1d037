#pragma once
// What the agent may do to a process the user mentioned: look at it, or signal it after checking
// that its pid still belongs to the same process (by start time, else by name), so a pid that was
// reused by another program is never signalled. The system's processes and the app itself are
// refused.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/running_processes.h"
#include "shared/core/json.h"
#include "shared/models/mentioned_process.h"

namespace pelto::tools {

enum class ProcessAction { inspect, interrupt, terminate, kill, pause, resume };

QString processActionName(ProcessAction action);
std::optional<ProcessAction> parseProcessAction(const QString &name);
const std::vector<ProcessAction> &allProcessActions();

// Sends the action's signal (nothing for inspect, which gives false); whether it was sent.
bool signalProcess(qint64 pid, ProcessAction action);

// The operations controlProcess uses, replaceable so a caller can act on other processes than the
// computer's.
struct ProcessOperations {
    std::function<QCoro::Task<std::vector<RunningProcess>>()> list = listRunningProcesses;
    std::function<QCoro::Task<QStringList>(qint64 pid)> listeningPorts = listeningPortsOf;
    std::function<bool(qint64 pid, ProcessAction action)> signal = signalProcess;
    std::chrono::milliseconds wait{5000};
    qint64 ownPid = 0;  // 0: this process
};

QCoro::Task<Json> controlProcess(MentionedProcess mentioned, ProcessAction action, ProcessOperations operations = {});

}  // namespace pelto::tools
