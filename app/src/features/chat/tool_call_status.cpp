/*
 * Derives a call's status from its output first and, lacking one, from what the reply is doing.
 * The order of the checks matters: an unanswered question about this call outranks its round
 * running, and `pending` is what remains.
 */
#include "features/chat/tool_call_status.h"

#include "agent/hooks/hook_texts.h"

namespace pelto {

namespace {

std::optional<QString> errorIn(const Json &output) {
    if (output.is_object() && output.contains("error") && output["error"].is_string())
        return output["error"].get<QString>();
    return std::nullopt;
}

// Refs decide as soon as either call has one, so a call with a ref never equals one without;
// requests are compared only when both lack it.
bool sameCall(const ToolCall &a, const ToolCall &b) {
    if (!a.ref().isEmpty() || !b.ref().isEmpty())
        return a.ref() == b.ref();
    return a.request == b.request;
}

}  // namespace

ToolCallStatus toolCallStatusOf(const ToolCall &call, const CallActivity &activity) {
    using Kind = ToolCallStatus::Kind;
    if (call.output) {
        const Json &output = *call.output;
        // Tested before the failure check because a declined output can carry an "error" too, and
        // would otherwise count as failed.
        if (output.is_object() && output.contains("declined") && output["declined"] == true)
            return {Kind::rejected, nullptr, errorIn(output)};
        const QString name = call.hasName() ? call.name() : QString();
        if (const std::optional<QString> failure = hooks::toolFailureOf(name, output))
            return {Kind::failed, nullptr, failure};
        return {Kind::done, nullptr, std::nullopt};
    }
    if (!activity.replyRunning)
        return {Kind::cancelled, nullptr, std::nullopt};
    if (activity.approval && !activity.approval->answer() && sameCall(activity.approval->call(), call))
        return {Kind::waitingForConfirmation, activity.approval, std::nullopt};
    if (activity.roundRunning && call.round == activity.roundRunning)
        return {Kind::running, nullptr, std::nullopt};
    return {Kind::pending, nullptr, std::nullopt};
}

}  // namespace pelto
