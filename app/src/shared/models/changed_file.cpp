#include "shared/models/changed_file.h"

#include <QHash>

namespace pelto {

namespace {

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
    std::vector<ChangedFile> files;
    QHash<QString, size_t> indexOfPath;
    const auto add = [&](const ToolCall &call) {
        if (!changedAFile(call))
            return;
        auto it = indexOfPath.find(call.snapshot->path);
        if (it == indexOfPath.end()) {
            it = indexOfPath.insert(call.snapshot->path, files.size());
            files.push_back({call.snapshot->path, !call.snapshot->text.has_value(), {}});
        }
        files[*it].diffs.append(*call.diff);
    };
    for (const ToolCall &call : calls) {
        add(call);
        for (const ToolCall &change : call.subagentChanges)
            add(change);
    }
    return files;
}

}  // namespace pelto
