#pragma once
// What a tool call's card says about where the call stands: the header's status text, how a
// finished call ended, and the live progress lines of a running one.

#include <QString>
#include <optional>

#include "features/chat/tool_call_status.h"

namespace pelto {

enum class ToolOutcome { succeeded, failed, declined, timedOut, nonZeroExit, stopped };

// How a finished call ended, from its output; a non-map output counts as an empty map. A stopped
// command never shows its exit code, and never the check mark of success either.
ToolOutcome outcomeOf(const Json &output);

// The header's status: no text shows the check mark.
struct ToolCallStatusMark {
    std::optional<QString> text;
    bool error = false;
    bool busy = false;

    bool operator==(const ToolCallStatusMark &) const = default;
};

ToolCallStatusMark statusMarkOf(const ToolCall &call, const ToolCallStatus &status);

// The last lines of a running call's live output; none when there is nothing but white space.
std::optional<QString> progressLines(const std::optional<QString> &progress, int lineLimit = 8);

}  // namespace pelto
