#pragma once
// What the file tools take from a call's context: the chat's working folder, against which paths
// are resolved, and the checker that looks at a changed file. The checker treats the working folder
// as the project root, so it never runs programs found above it, and runs them inside the command
// sandbox when the reply has one.

#include "agent/llm/genkit/tool_registry.h"
#include "agent/tools/file_diagnostics.h"

#include <QString>
#include <optional>

namespace pelto::tools {

// The context's working folder when it holds a non-empty text.
std::optional<QString> workingFolderOf(const genkit::ToolContext &context);

// The reply's command sandbox, when the context holds one (a CommandSandbox, or an optional one).
std::optional<CommandSandbox> commandSandboxOf(const genkit::ToolContext &context);

// checkFile with the project root at the working folder (only the file's own folder without one),
// the context's sandbox and the login shell's PATH.
FileChecker fileCheckerFor(const genkit::ToolContext &context);

}  // namespace pelto::tools
