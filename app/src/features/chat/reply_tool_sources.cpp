/*
 * Wraps tool sets in small reading functions and hands them to ReplyTools::choose with the
 * settings and the two mode flags. Sets that may offer several tools go through listOf, sets that
 * give a single tool through oneOf. The file set is the exception to reading late: it is also
 * checked here at once, because the explore and task entries depend on it.
 */
#include "features/chat/reply_tool_sources.h"

namespace pelto {

namespace {

using llm::ToolSet;

// The returned function holds a reference to the containers, so it must not be called after they
// are gone.
std::function<permissions::ReplyToolList()> listOf(const llm::ToolContainers &containers, ToolSet set) {
    return [&containers, set] { return containers.tools(set); };
}

// An empty set gives a null tool; of a set with several tools the first is taken.
std::function<permissions::ReplyTool()> oneOf(const llm::ToolContainers &containers, ToolSet set) {
    return [&containers, set]() -> permissions::ReplyTool {
        const llm::Tools &tools = containers.tools(set);
        return tools.empty() ? nullptr : tools.front();
    };
}

}  // namespace

permissions::ReplyTools readReplyTools(const llm::ToolContainers &containers, const AiSettings &settings, bool planMode,
                                       bool coordinator) {
    permissions::AvailableTools available;
    available.fileTools = listOf(containers, ToolSet::file);
    available.planTools = listOf(containers, ToolSet::plan);
    available.terminal = oneOf(containers, ToolSet::terminal);
    available.backgroundTools = listOf(containers, ToolSet::background);
    available.webSearch = oneOf(containers, ToolSet::webSearch);
    available.webFetch = oneOf(containers, ToolSet::webFetch);
    // Subagents work with files; without file tools there is nothing for them to do.
    const bool hasFiles = !containers.tools(ToolSet::file).empty();
    available.explore = hasFiles ? oneOf(containers, ToolSet::explore) : [] { return permissions::ReplyTool(); };
    available.task = hasFiles ? oneOf(containers, ToolSet::task) : [] { return permissions::ReplyTool(); };
    available.backgroundAgentTools = listOf(containers, ToolSet::backgroundAgent);
    available.artifact = oneOf(containers, ToolSet::artifact);
    available.simulator = oneOf(containers, ToolSet::simulator);
    available.android = oneOf(containers, ToolSet::android);
    available.browser = oneOf(containers, ToolSet::browser);
    available.computer = oneOf(containers, ToolSet::computer);
    available.genUiTools = listOf(containers, ToolSet::genUi);
    available.chatControlTools = listOf(containers, ToolSet::chatControl);
    return permissions::ReplyTools::choose(settings, available, coordinator, planMode);
}

}  // namespace pelto
