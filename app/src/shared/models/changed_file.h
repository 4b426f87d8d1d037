#pragma once
// A file that a run of tool calls changed, with every change's diff in order. Derived, never stored.

#include <QString>
#include <QStringList>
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

    bool operator==(const ChangedFile &) const = default;
};

}  // namespace pelto
