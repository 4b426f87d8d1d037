#include "agent/runtime/tool_output_clearing.h"

#include <QSet>
#include <map>
#include <set>

#include "agent/runtime/context_estimate.h"

namespace pelto::runtime {

namespace {

bool isClearable(const ToolCall &call) {
    if (call.outputCleared || !call.output || !call.hasName() || !isClearableTool(call.name()))
        return false;
    const Json &output = *call.output;
    if (!output.is_object() || output.contains("error"))
        return false;
    const auto declined = output.find("declined");
    return declined == output.end() || *declined != Json(true);
}

qint64 savingOf(const ToolCall &call) {
    ToolCall cleared = call;
    cleared.outputCleared = true;
    return toolOutputTokens(call) - toolOutputTokens(cleared);
}

}  // namespace

qint64 toolOutputClearThreshold(qint64 compactAtTokens) {
    if (compactAtTokens < 1)
        return 60000;
    return (compactAtTokens * 6 + 5) / 10;
}

bool isClearableTool(const QString &name) {
    static const QSet<QString> names = {
        QStringLiteral("readFile"),
        QStringLiteral("listDirectory"),
        QStringLiteral("glob"),
        QStringLiteral("grep"),
        QStringLiteral("repoMap"),
        QStringLiteral("codeNav"),
        QStringLiteral("runTerminalCommand"),
        QStringLiteral("readBackgroundOutput"),
        QStringLiteral("webFetch"),
        QStringLiteral("browser"),
        QStringLiteral("iosSimulator"),
        QStringLiteral("androidEmulator"),
        QStringLiteral("computer"),
    };
    return names.contains(name) || name.startsWith(QLatin1String("mcp__"));
}

std::vector<CallPosition> toolOutputsToClear(const std::vector<ChatMessage> &messages) {
    std::vector<CallPosition> answered;
    for (size_t m = size_t(contextStart(messages)); m < messages.size(); ++m)
        for (size_t c = 0; c < messages[m].toolCalls.size(); ++c)
            if (messages[m].toolCalls[c].output)
                answered.push_back({c, m});
    answered.resize(answered.size() - std::min(answered.size(), kKeptNewestOutputs));
    std::vector<CallPosition> picks;
    qint64 saving = 0;
    for (const CallPosition &position : answered) {
        const ToolCall &call = messages[position.message].toolCalls[position.call];
        if (!isClearable(call))
            continue;
        picks.push_back(position);
        saving += savingOf(call);
    }
    if (saving < kLeastClearingSaving)
        return {};
    return picks;
}

std::vector<ChatMessage> clearToolOutputs(const std::vector<ChatMessage> &messages,
                                          const std::vector<CallPosition> &positions) {
    if (positions.empty())
        return messages;
    std::map<size_t, std::set<size_t>> byMessage;
    for (const CallPosition &position : positions)
        byMessage[position.message].insert(position.call);
    std::vector<ChatMessage> cleared = messages;
    qint64 saved = 0;
    for (size_t m = 0; m < cleared.size(); ++m) {
        ChatMessage &message = cleared[m];
        if (const auto chosen = byMessage.find(m); chosen != byMessage.end()) {
            for (size_t c : chosen->second) {
                if (c >= message.toolCalls.size())
                    continue;
                saved += savingOf(message.toolCalls[c]);
                message.toolCalls[c].outputCleared = true;
            }
        }
        if (message.contextTokens && saved > 0)
            message.contextTokens = std::max<qint64>(0, *message.contextTokens - saved);
    }
    return cleared;
}

std::optional<std::vector<ChatMessage>> clearedBeforeReply(const std::vector<ChatMessage> &messages,
                                                           qint64 compactAtTokens, bool continuesLast) {
    if (contextTokensOf(messages) < toolOutputClearThreshold(compactAtTokens))
        return std::nullopt;
    std::vector<ChatMessage> candidates = messages;
    if (continuesLast && !candidates.empty())
        candidates.pop_back();
    const std::vector<CallPosition> positions = toolOutputsToClear(candidates);
    if (positions.empty())
        return std::nullopt;
    return clearToolOutputs(messages, positions);
}

}  // namespace pelto::runtime
