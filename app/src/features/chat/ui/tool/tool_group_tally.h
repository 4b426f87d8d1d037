#pragma once
// What a run of tool calls did, counted by kind, and the one-line summary a group card shows for it
// ("Read 3 files, searched 2 times, ran 1 command"). Reading or editing the same file twice counts
// once. The counts are public so that a caller whose calls carry no tool name of this app (an outside
// agent's calls, by their kind) can raise them itself.

#include <QSet>
#include <QString>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/tool_call.h"

namespace pelto {

class MessageTexts;

struct ToolGroupTally {
    QSet<QString> readFiles;
    qint64 reads = 0;  // reads without a path
    QSet<QString> editedFiles;
    qint64 edits = 0;  // edits without a path
    qint64 searches = 0;
    qint64 commands = 0;
    qint64 webSearches = 0;
    qint64 pagesFetched = 0;
    qint64 explorations = 0;
    qint64 subtasks = 0;
    qint64 mcpTools = 0;
    qint64 otherTools = 0;

    // Counts one call of tool `name`; an input that is not a map counts as an empty one.
    void addTool(const QString &name, const Json &input);
    // One clause per kind counted, in a fixed order, joined in the language's way; empty when
    // nothing was counted.
    QString summary(const MessageTexts &texts) const;
};

// A declined call did nothing, so it is left out of the summary, unless every call was declined.
bool isDeclinedCall(const ToolCall &call);
QString toolGroupSummary(const MessageTexts &texts, const std::vector<const ToolCall *> &calls);

}  // namespace pelto
