#pragma once
// The four search tools the model sees: listDirectory, glob, repoMap and grep, each with its
// description, input schema and handler. The handlers read the call's input, take the working folder
// and the stop signal from the call's context and the user's read rules from the project, and hand
// the search to its routine. Git comes in as functions, so the agent's tools need not know the git
// client of the features above them; all four share the one given here.

#include <memory>
#include <vector>

#include "agent/llm/genkit/tool_registry.h"
#include "agent/tools/list_directory.h"
#include "agent/tools/search_scope.h"

namespace pelto::tools {

struct SearchGit {
    GitFileLister files;     // a folder's project files by git's list
    IgnoredNamesIn ignored;  // which names of a folder git ignores
    GitFileStream stream;    // git's list as it arrives, for grep (empty: grep takes `files`)
};

// Defines the four tools on the registry and returns them in the order listDirectory, glob,
// repoMap, grep.
std::vector<std::shared_ptr<const genkit::Tool>> defineSearchTools(genkit::ToolRegistry &registry, SearchGit git);

}  // namespace pelto::tools
