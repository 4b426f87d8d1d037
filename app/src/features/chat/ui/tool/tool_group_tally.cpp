/*
 * Turns a group of tool calls into one line of text. Each call is sorted by its tool name and
 * input into a counter or a set of paths, and whatever is above zero becomes a clause, in a fixed
 * order. Declined calls are left out first, unless that would leave nothing to tell.
 */
#include "features/chat/ui/tool/tool_group_tally.h"

#include "agent/runtime/tool_permissions.h"
#include "agent/tools/patch_tool.h"
#include "features/chat/ui/tool/tool_call_outcome.h"
#include "l10n/message_texts.h"

namespace pelto {

void ToolGroupTally::addTool(const QString &name, const Json &input) {
    // Input that is not an object counts as an empty one, so the lookups below find nothing
    // instead of throwing.
    const Json map = input.is_object() ? input : Json::object();
    const std::optional<QString> path =
        map.contains("path") && map["path"].is_string() ? std::optional(map["path"].get<QString>()) : std::nullopt;
    if (runtime::isMcpToolName(name)) {
        ++mcpTools;
    } else if (name == u"readFile" && path) {
        readFiles.insert(*path);
    } else if ((name == u"writeFile" || name == u"editFile") && path) {
        // Paths go into a set, so writing a file and then editing it counts as one edited file.
        editedFiles.insert(*path);
    } else if (name == u"applyPatch") {
        const QStringList paths = tools::patchPaths(map);
        for (const QString &patched : paths)
            editedFiles.insert(patched);
        // A patch without readable paths still counts as one edit.
        if (paths.isEmpty())
            ++edits;
    } else if (name == u"listDirectory" || name == u"glob" || name == u"grep" || name == u"repoMap" ||
               name == u"codeNav") {
        ++searches;
    } else if (name == u"webSearch") {
        ++webSearches;
    } else if (name == u"webFetch") {
        ++pagesFetched;
    } else if (name == u"explore") {
        ++explorations;
    } else if (name == u"task") {
        // Reached by names not matched above, so a readFile without a path falls through to here
        // as well.
        ++subtasks;
    } else if (map.contains("command") && map["command"].is_string()) {
        ++commands;
    } else {
        ++otherTools;
    }
}

QString ToolGroupTally::summary(const MessageTexts &texts) const {
    QStringList clauses;
    const auto add = [&](qint64 count, QString (MessageTexts::*clause)(qint64) const) {
        if (count > 0)
            clauses.append((texts.*clause)(count));
    };
    add(qint64(readFiles.size()) + reads, &MessageTexts::readFiles);
    add(searches, &MessageTexts::searched);
    add(qint64(editedFiles.size()) + edits, &MessageTexts::editedFiles);
    add(commands, &MessageTexts::ranCommands);
    add(webSearches, &MessageTexts::searchedWeb);
    add(pagesFetched, &MessageTexts::fetchedPages);
    add(explorations, &MessageTexts::exploredCode);
    add(subtasks, &MessageTexts::ranSubtasks);
    add(mcpTools, &MessageTexts::usedMcpTools);
    add(otherTools, &MessageTexts::usedTools);
    // Starts at 1 because the first clause opens the sentence and keeps its capital.
    for (qsizetype i = 1; i < clauses.size(); ++i)
        if (!clauses[i].isEmpty())
            clauses[i][0] = clauses[i][0].toLower();
    return clauses.join(texts.clauseSeparator());
}

// A call without output has not been declined.
bool isDeclinedCall(const ToolCall &call) { return call.output && outcomeOf(*call.output) == ToolOutcome::declined; }

QString toolGroupSummary(const MessageTexts &texts, const std::vector<const ToolCall *> &calls) {
    std::vector<const ToolCall *> taken;
    for (const ToolCall *call : calls)
        if (!isDeclinedCall(*call))
            taken.push_back(call);
    // When all calls were declined, all are counted, so the summary is not empty.
    if (taken.empty())
        taken = calls;
    ToolGroupTally tally;
    for (const ToolCall *call : taken)
        tally.addTool(call->hasName() ? call->name() : QString(), call->input());
    return tally.summary(texts);
}

}  // namespace pelto
