/*
 * Folds a run of tool calls into one entry per path, in order of first change. Each picked call is
 * looked at first and its subagents' changes right after it, and every successful one appends its
 * diff to its path's entry. The filter sees top-level calls only: leaving one out leaves out its
 * subagents' changes too.
 */
#include "shared/models/changed_file.h"

#include <QHash>
#include <algorithm>

namespace pelto {

namespace {

// Passing this check guarantees a snapshot and a diff, which `add` dereferences. An output that
// isn't an object can't report an error or a refusal, so it counts as success.
bool changedAFile(const ToolCall &call) {
    if (!call.snapshot || !call.diff || call.diff->isEmpty() || !call.output)
        return false;
    if (call.output->is_object()) {
        auto error = call.output->find("error");
        if (error != call.output->end() && !error->is_null())
            return false;
        auto declined = call.output->find("declined");
        if (declined != call.output->end() && declined->is_boolean() && declined->get<bool>())
            return false;
    }
    return true;
}

}  // namespace

std::vector<ChangedFile> ChangedFile::inCalls(const std::vector<ToolCall> &calls) {
    return inCalls(calls, [](const ToolCall &) { return true; });
}

bool ChangedFile::changedBy(const ToolCall &call) {
    return changedAFile(call) || std::any_of(call.subagentChanges.begin(), call.subagentChanges.end(), changedAFile);
}

std::vector<ChangedFile> ChangedFile::inCalls(const std::vector<ToolCall> &calls,
                                              const std::function<bool(const ToolCall &)> &which) {
    std::vector<ChangedFile> files;
    QHash<QString, size_t> indexOfPath;
    const auto add = [&](const ToolCall &call) {
        if (!changedAFile(call))
            return;
        auto it = indexOfPath.find(call.snapshot->path);
        if (it == indexOfPath.end()) {
            // Keeps an index, not a pointer, because push_back may move the entries. Only the
            // first change sets `created`: a snapshot without text means there was no file before.
            it = indexOfPath.insert(call.snapshot->path, files.size());
            files.push_back({call.snapshot->path, !call.snapshot->text.has_value(), {}});
        }
        files[*it].diffs.append(*call.diff);
    };
    for (const ToolCall &call : calls) {
        if (!which(call))
            continue;
        add(call);
        for (const ToolCall &change : call.subagentChanges)
            add(change);
    }
    return files;
}

}  // namespace pelto
