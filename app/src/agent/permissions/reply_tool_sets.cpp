/*
 * Picks the tools for one reply by calling the makers of just those tools that the settings, the
 * chat's role and plan mode let through. The order of the steps carries the logic: file tools come
 * first, plan tools depend on them, plan mode depends on the plan tools, and the terminal depends
 * on plan mode. The result can then be copied with MCP tools added and flattened into one list.
 */
#include "agent/permissions/reply_tool_sets.h"

#include <QStringList>

#include "shared/models/ai_provider.h"

namespace pelto::permissions {

namespace {

// An unset maker gives a default value of its own result type: a null tool or an empty list.
template <typename Make>
auto made(const Make &make) -> decltype(make()) {
    return make ? make() : decltype(make()){};
}

// The result keeps the order of the tools, not of the names, and a name without a tool is passed
// over.
ReplyToolList named(const ReplyToolList &tools, const QStringList &names) {
    ReplyToolList kept;
    for (const ReplyTool &tool : tools)
        if (tool && names.contains(replyToolName(tool)))
            kept.push_back(tool);
    return kept;
}

}  // namespace

QString replyToolName(const ReplyTool &tool) { return tool ? tool->definition.name : QString(); }

ReplyTools ReplyTools::choose(const AiSettings &settings, const AvailableTools &available, bool coordinator,
                              bool planMode) {
    const bool offersWebSearch = providerInfo(settings.provider).offersWebSearch;
    ReplyTools chosen;
    // Returns before any file or plan step, so hasFiles and planMode stay false even if plan mode
    // was requested.
    if (coordinator) {
        chosen.chatControlTools = made(available.chatControlTools);
        if (offersWebSearch)
            chosen.webSearch = made(available.webSearch);
        return chosen;
    }
    if (settings.terminal)
        chosen.fileTools = made(available.fileTools);
    // Read from the list and not from the setting: a maker that gives no file tools also closes
    // everything that hangs on hasFiles.
    chosen.hasFiles = !chosen.fileTools.empty();
    // Made before the mode is settled, since plan mode holds only if there are plan tools. They
    // are filtered at the end, once the mode is known.
    const ReplyToolList planTools = chosen.hasFiles ? made(available.planTools) : ReplyToolList{};
    chosen.planMode = planMode && !planTools.empty();
    if (settings.terminal && !chosen.planMode)
        chosen.terminal = made(available.terminal);
    if (chosen.hasFiles)
        chosen.explore = made(available.explore);
    // Needs no test for plan mode: that mode leaves the terminal null, which drops this tool and
    // the background tools below.
    if (chosen.terminal && chosen.hasFiles)
        chosen.task = made(available.task);
    if (chosen.terminal)
        chosen.backgroundTools = made(available.backgroundTools);
    // A fixed list of what stays, so a new file tool is missing in plan mode until its name is
    // added here.
    if (chosen.planMode)
        chosen.fileTools = named(chosen.fileTools,
                                 {QStringLiteral("readFile"), QStringLiteral("listDirectory"), QStringLiteral("glob"),
                                  QStringLiteral("grep"), QStringLiteral("repoMap"), QStringLiteral("codeNav")});
    if (offersWebSearch)
        chosen.webSearch = made(available.webSearch);
    if (chosen.hasFiles)
        chosen.webFetch = made(available.webFetch);
    // In plan mode explore alone is enough to bring these in.
    if (chosen.explore || chosen.task)
        chosen.backgroundAgentTools = made(available.backgroundAgentTools);
    if (chosen.hasFiles && !chosen.planMode)
        chosen.artifact = made(available.artifact);
    if (chosen.hasFiles) {
        chosen.simulator = made(available.simulator);
        chosen.android = made(available.android);
    }
    chosen.browser = made(available.browser);
    if (settings.computerUse)
        chosen.computer = made(available.computer);
    if (settings.generativeUi)
        chosen.genUiTools = made(available.genUiTools);
    // askUserQuestion is kept in both modes, the other name depends on the mode. Without files the
    // source list is empty, and so is this one.
    chosen.planTools =
        named(planTools, {QStringLiteral("askUserQuestion"),
                          chosen.planMode ? QStringLiteral("proposePlan") : QStringLiteral("updateTodos")});
    return chosen;
}

// Works on a copy, so the original choice stays as it was; MCP tools set earlier are replaced, not
// added to.
ReplyTools ReplyTools::withMcp(McpReplyTools tools) const {
    ReplyTools copy = *this;
    copy.mcp = std::move(tools);
    return copy;
}

ReplyToolList ReplyTools::all() const {
    ReplyToolList tools;
    const auto single = [&tools](const ReplyTool &tool) {
        if (tool)
            tools.push_back(tool);
    };
    // Null entries inside a list are skipped too, so every element of the result can be
    // dereferenced.
    const auto group = [&tools](const ReplyToolList &list) {
        for (const ReplyTool &tool : list)
            if (tool)
                tools.push_back(tool);
    };
    single(terminal);
    group(backgroundTools);
    group(fileTools);
    single(webSearch);
    single(webFetch);
    single(explore);
    single(task);
    group(backgroundAgentTools);
    single(artifact);
    single(simulator);
    single(android);
    single(browser);
    single(computer);
    group(genUiTools);
    group(chatControlTools);
    group(planTools);
    group(mcp.tools);
    return tools;
}

}  // namespace pelto::permissions
