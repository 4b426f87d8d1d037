#pragma once
// How the agent runs one tool: a tool of the model layer (name, description, JSON Schema of its
// input, and an asynchronous function from the input and the per-call context to a JSON result)
// looked up by the call's name. A tool never throws into the loop: a failure becomes a result whose
// `error` is one sentence the model can read, and the loop carries on.

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/tool_registry.h"
#include "agent/llm/http/cancel_token.h"
#include "shared/models/tool_call.h"

namespace pelto::runtime {

// Keys of the per-call context. A tool reads only those it knows and takes a missing one as none.
inline constexpr char kWorkingDirectoryKey[] = "workingDirectory";      // QString
inline constexpr char kTimeoutSecondsKey[] = "timeoutSeconds";          // int
inline constexpr char kCommandSandboxKey[] = "commandSandbox";          // the reply's sandbox
inline constexpr char kMentionedProcessesKey[] = "mentionedProcesses";  // processes of the attachments
inline constexpr char kWebSearchSessionKey[] = "webSearchSession";      // webSearch calls
inline constexpr char kExploreSessionKey[] = "exploreSession";          // explore calls
inline constexpr char kTaskSessionKey[] = "taskSession";                // task calls
inline constexpr char kBackgroundAgentsKey[] = "backgroundAgents";      // check/stop background agent
inline constexpr char kChatControlKey[] = "chatControl";                // the chat-control tools
inline constexpr char kUiSurfacesKey[] = "uiSurfaces";                  // updateUi
// The reply's cancellation signal, std::shared_ptr<llm::CancelToken>, given to every call.
inline constexpr char kCancelKey[] = "cancel";

// The value of a per-call context key, when the context holds one of that type.
template <typename T>
std::optional<T> contextValue(const genkit::ToolContext &context, const char *key) {
    const auto found = context.find(QString::fromLatin1(key));
    if (found == context.end())
        return std::nullopt;
    if (const T *value = std::any_cast<T>(&found->second))
        return *value;
    return std::nullopt;
}

// A tool's refusal or failure as the model reads it: {"error": sentence}.
Json toolError(const QString &sentence);

// The tool's result for the call: {"error": "Unknown tool: <name>"} when the call names another
// tool, {"error": <its text>} when the tool throws.
QCoro::Task<Json> runTool(const genkit::Tool &tool, const ToolCall &call, genkit::ToolContext context,
                          std::shared_ptr<llm::CancelToken> cancel);

}  // namespace pelto::runtime
