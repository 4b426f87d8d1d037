#pragma once
// The file tool set a reply offers: the four file tools, then the four search tools, all of whose
// git questions go to the one git client given here. Lives at the app's top because the search tools
// take git as plain functions and only this layer may hand them the features' git client.

#include <memory>

#include "agent/llm/orchestration/tool_containers.h"
#include "features/git/git_client.h"

namespace pelto {

llm::ToolDefiner fileToolsDefiner(std::shared_ptr<const GitClient> git);

}  // namespace pelto
