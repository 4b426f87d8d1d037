/*
 * Derives what the model reads about a background subagent from its record: the JSON for the check
 * and stop tools, and the user turn that carries its report. These functions read the starting
 * call and the optional result and change neither. The result comes from the subagent's work and
 * may have any shape, so its keys are checked for presence and type before use, and a missing or
 * mistyped one is left out. Two further helpers work on tool calls, copying file changes onto one
 * and telling whether two are the same.
 */
#include "agent/runtime/background_agent.h"

namespace pelto::runtime {

namespace {

// None covers a missing result, a result that isn't an object, and a key that is absent or not a
// string, so callers can simply skip that part. An empty string still counts as text.
std::optional<QString> textAt(const std::optional<Json> &object, const char *key) {
    if (!object || !object->is_object())
        return std::nullopt;
    const auto found = object->find(key);
    if (found == object->end() || !found->is_string())
        return std::nullopt;
    return found->get<QString>();
}

// A call may have no name yet, so hasName is asked before name is read.
QString nameOf(const ToolCall &call) { return call.hasName() ? call.name() : QString(); }

}  // namespace

QString backgroundAgentStatusName(BackgroundAgentStatus status) {
    switch (status) {
    case BackgroundAgentStatus::running:
        return QStringLiteral("running");
    case BackgroundAgentStatus::completed:
        return QStringLiteral("completed");
    case BackgroundAgentStatus::failed:
        return QStringLiteral("failed");
    case BackgroundAgentStatus::stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

QString BackgroundAgent::tool() const { return nameOf(call); }

QStringList BackgroundAgent::changedFiles() const {
    QStringList files;
    if (!result || !result->is_object() || !result->contains("changedFiles") || !(*result)["changedFiles"].is_array())
        return files;
    // Items that aren't strings are skipped one by one, so a single odd entry doesn't lose the
    // rest of the list.
    for (const Json &item : (*result)["changedFiles"])
        if (item.is_string())
            files.append(item.get<QString>());
    return files;
}

qint64 BackgroundAgent::toolUses() const {
    // The count on the call wins, since it is updated while the agent runs and before any result
    // exists. The result's number is the fallback, cut to a whole number: 3.0 gives 3.
    if (call.toolUses)
        return *call.toolUses;
    if (result && result->is_object() && result->contains("toolUses") && (*result)["toolUses"].is_number())
        return static_cast<qint64>((*result)["toolUses"].get<double>());
    return 0;
}

bool BackgroundAgent::hasReport() const {
    // An agent the user stopped still has a report, because only a stop by the model sets
    // stoppedByModel. A failed one has a report too.
    return status != BackgroundAgentStatus::running && !delivered && !stoppedByModel;
}

Json backgroundStartedOutput(const QString &agentId) {
    Json output = Json::object();
    output["agentId"] = agentId;
    output["status"] = "running";
    // The model acts on this text: it names the checkBackgroundAgent tool and its `agentId`
    // argument, so renaming either means changing the note as well.
    output["note"] =
        "The subagent is running in the background. Its report will come in a later message once it finishes, so "
        "carry on with other work meanwhile rather than wait for it; don't do the same work yourself. Use "
        "`checkBackgroundAgent` with this `agentId` only if you need to know how it's getting on before then.";
    return output;
}

bool isBackgroundStart(const Json &output) {
    // Only the id and the status are looked at, so the note can be reworded without earlier
    // outputs ceasing to match.
    return output.is_object() && output.contains("agentId") && output["agentId"].is_string() &&
           output.contains("status") && output["status"] == "running";
}

QString backgroundReportPrompt(const BackgroundAgent &agent) {
    const QString status = backgroundAgentStatusName(agent.status);
    QString outcome;
    switch (agent.status) {
    case BackgroundAgentStatus::running:
        outcome = QStringLiteral("is still running");
        break;
    case BackgroundAgentStatus::completed:
        outcome = QStringLiteral("finished");
        break;
    case BackgroundAgentStatus::failed:
        outcome = QStringLiteral("failed");
        break;
    case BackgroundAgentStatus::stopped:
        outcome = QStringLiteral("was stopped by the user");
        break;
    }
    // Parts are joined by blank lines at the end, so an absent summary, error or file list leaves
    // no gap behind.
    QStringList parts;
    parts.append(QStringLiteral("<background-agent-report agent-id=\"%1\" tool=\"%2\" status=\"%3\">")
                     .arg(agent.agentId, agent.tool(), status));
    parts.append(QStringLiteral("The background subagent `%1` (\"%2\") you started with `%3` %4 after %5 tool uses.")
                     .arg(agent.agentId, agent.description, agent.tool(), outcome)
                     .arg(agent.toolUses()));
    // The lead text carries the first dash, because join puts its separator only between items:
    // a.cpp and b.cpp become "- a.cpp" and "- b.cpp" on two lines.
    if (const QStringList files = agent.changedFiles(); !files.isEmpty())
        parts.append(QStringLiteral("It changed these files:\n- ") + files.join(QStringLiteral("\n- ")));
    if (const std::optional<QString> summary = textAt(agent.result, "summary"))
        parts.append(QStringLiteral("Its report:\n\n") + *summary);
    if (const std::optional<QString> error = textAt(agent.result, "error"))
        parts.append(QStringLiteral("Error: ") + *error);
    if (const std::optional<QString> feedback = textAt(agent.result, "hookFeedback"))
        parts.append(QStringLiteral("Hook feedback: ") + *feedback);
    parts.append(QStringLiteral("</background-agent-report>"));
    parts.append(QStringLiteral(
        "Carry on with what you were doing, using this report where it helps. Check what it reports before relying "
        "on it."));
    return parts.join(QStringLiteral("\n\n"));
}

Json BackgroundAgent::toJson() const {
    Json json = {{"agentId", agentId},
                 {"tool", tool()},
                 {"description", description},
                 {"status", backgroundAgentStatusName(status)},
                 {"toolUses", toolUses()}};
    // A nested call held here is one waiting for permission. It is cleared when the agent ends, so
    // this key goes with a running agent.
    if (call.subCall)
        json["waitingForUser"] =
            QStringLiteral("Its call to ") + nameOf(*call.subCall) + QStringLiteral(" waits for the user to allow it.");
    // Until the agent has ended the model gets progress only, without report, error or files.
    if (status == BackgroundAgentStatus::running || !result)
        return json;
    if (auto summary = textAt(result, "summary"))
        json["report"] = *summary;
    if (auto error = textAt(result, "error"))
        json["error"] = *error;
    if (const QStringList files = changedFiles(); !files.isEmpty())
        json["changedFiles"] = files;
    if (auto feedback = textAt(result, "hookFeedback"))
        json["hookFeedback"] = *feedback;
    return json;
}

ToolCall withAgentChanges(const ToolCall &call, const BackgroundAgent &agent) {
    ToolCall copy = call;
    // The agent's changes replace those on the call rather than being added to them; the rest of
    // the call stays as passed in.
    copy.subagentChanges = agent.call.subagentChanges;
    return copy;
}

bool isSameCall(const ToolCall &first, const ToolCall &second) {
    if (first.round != second.round || first.offset != second.offset || nameOf(first) != nameOf(second))
        return false;
    // One ref is enough to decide: "c1" against an empty ref is a different call, even when the
    // inputs are equal. Inputs count only when both refs are empty.
    if (!first.ref().isEmpty() || !second.ref().isEmpty())
        return first.ref() == second.ref();
    return toJsonBytes(first.input()) == toJsonBytes(second.input());
}

}  // namespace pelto::runtime
