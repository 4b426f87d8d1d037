#pragma once
// The model's tool for looking at or signalling a process running on the computer. Only the
// processes the user mentioned in the chat may be touched; any other pid is refused with a sentence
// that tells the model how to get the user's mention.

#include <optional>

#include "agent/llm/genkit/genkit.h"
#include "agent/tools/process_control.h"
#include "shared/core/json.h"
#include "shared/models/mentioned_process.h"

namespace pelto::tools {

inline constexpr char kControlProcessName[] = "controlProcess";

std::optional<ProcessAction> processActionOf(const Json &input);
// `pid` as an integer, a real number truncated toward zero.
std::optional<qint64> processPidOf(const Json &input);
Json notMentionedRefusal(qint64 pid, const MentionedProcesses &mentioned);

// Reads the mentioned processes (MentionedProcesses) and nothing else from the call's context.
genkit::Tool controlProcessTool(ProcessOperations operations = {});
std::shared_ptr<const genkit::Tool> defineProcessTool(genkit::Genkit &genkit);

}  // namespace pelto::tools
