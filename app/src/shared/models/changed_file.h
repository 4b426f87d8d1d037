#pragma once
// A file that a run of tool calls changed, with every change's diff in order. Derived, never stored.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "shared/models/tool_call.h"

namespace pelto {

struct ChangedFile {
    QString path;
    bool created = false;  // the first change made the file
    QStringList diffs;

    // Every file the calls (and one level of their subagents' calls) changed successfully, in order
    // of first change.
    static std::vector<ChangedFile> inCalls(const std::vector<ToolCall> &calls);
    // The same for the calls `which` picks, without copying them.
    static std::vector<ChangedFile> inCalls(const std::vector<ToolCall> &calls,
                                            const std::function<bool(const ToolCall &)> &which);
    // Whether the call (or one of its subagents' calls) changed a file successfully.
    static bool changedBy(const ToolCall &call);

    bool operator==(const ChangedFile &) const = default;
};

}  // namespace pelto
