/*
 * Wraps one shared git client in plain functions for the search tools and returns a definer that
 * registers both tool groups on the instance it is given.
 */
#include "app/scope/file_tools_provider.h"

#include "agent/tools/file_tool_set.h"
#include "agent/tools/search_tool_set.h"

namespace pelto {

llm::ToolDefiner fileToolsDefiner(std::shared_ptr<const GitClient> git) {
    // Each lambda holds a shared reference, so the client lives as long as the definer.
    tools::SearchGit searchGit{
        [git](QString folder) { return git->listFiles(std::move(folder)); },
        [git](QString folder, QStringList names) { return git->ignored(std::move(folder), std::move(names)); },
        [git](QString folder, tools::GitListSink sink) { return git->streamFiles(std::move(folder), std::move(sink)); },
    };
    return [searchGit](genkit::Genkit &instance) {
        llm::Tools tools = tools::defineFileTools(instance.registry());
        for (auto &tool : tools::defineSearchTools(instance.registry(), searchGit))
            tools.push_back(std::move(tool));
        return tools;
    };
}

}  // namespace pelto
