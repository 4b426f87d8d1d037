#pragma once
// The four file tools the model sees: readFile, writeFile, editFile and applyPatch, each with its
// description, input schema and handler. The handlers only read the call's input and context and
// hand the work to the read, change and patch routines; a direct call writes at once, while the
// tool runner puts its review between planning and writing.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "agent/llm/genkit/tool_registry.h"
#include "agent/tools/read_file.h"
#include "shared/core/result.h"

namespace pelto::tools {

// Defines the four tools on the registry and returns them in the order readFile, writeFile,
// editFile, applyPatch.
std::vector<std::shared_ptr<const genkit::Tool>> defineFileTools(genkit::ToolRegistry &registry);

// The readFile request of a call's input; the failure is the sentence the model gets when `path` is
// missing or blank. A number argument of another type throws FileToolError, which the tool runner
// reports like any failed call.
Result<ReadFileRequest, QString> readFileRequestFromInput(const Json &input, std::optional<QString> workingFolder);

}  // namespace pelto::tools
