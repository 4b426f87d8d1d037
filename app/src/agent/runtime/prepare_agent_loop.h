#pragma once
// Everything one reply of the app's own agent needs, put together from what the chat has already
// chosen: the request messages, the reply's tools in their fixed order, the system prompt, the
// command sandbox, the per-reply permissions, the tool runner with the context each call gets, the
// request options and the agent loop. Putting it together starts nothing: the caller runs the loop
// with the returned messages, so nothing here can fail on ordinary input, and a request that cannot
// be made fails only once the loop sends it.

#include <QSet>
#include <QString>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/hooks/reply_hooks.h"
#include "agent/llm/genkit/genkit.h"
#include "agent/llm/genkit/model_reference.h"
#include "agent/permissions/reply_tool_sets.h"
#include "agent/runtime/agent_loop.h"
#include "agent/runtime/background_agents.h"
#include "agent/runtime/folder_context.h"
#include "agent/runtime/tool_permissions.h"
#include "agent/runtime/tool_runner.h"
#include "agent/tools/command_changes.h"
#include "agent/tools/file_diagnostics.h"
#include "shared/models/ai_settings.h"
#include "shared/models/chat_message.h"
#include "shared/models/conversation.h"
#include "shared/models/mentioned_process.h"

namespace pelto::runtime {

struct AgentLoopInputs {
    std::optional<QString> folder;  // the chat's project folder
    permissions::ReplyTools tools;
    AiSettings settings;
    // The sandbox this computer has; looked at only when the reply has the terminal tool and the
    // settings' sandbox switch is on.
    std::optional<SandboxKind> sandboxKind;
    genkit::ModelReference model;
    std::shared_ptr<genkit::Genkit> orchestrator;
    // The conversation to send: everything but the new, empty reply (a continued reply is last).
    std::vector<ChatMessage> messages;
    std::shared_ptr<ReplyDraft> draft;
    FolderContext folderContext;
    std::optional<QString> gitBranch;
    std::shared_ptr<const hooks::ReplyHooks> hooks;
    std::shared_ptr<llm::CancelToken> cancel;
    std::function<bool()> isActive;
    std::function<bool()> isInterrupted;
    std::function<bool()> overSpendLimit;         // empty: no spend limit
    std::function<QCoro::Task<>()> beforeAnswer;  // empty: no Stop hooks
    std::function<void(const AgentEvent &)> onEvent;
    std::function<std::chrono::milliseconds(int attempt)> retryDelay;
    std::function<std::optional<Conversation>()> conversation;
    std::function<QCoro::Task<bool>(ToolCall call)> askUser;
    std::shared_ptr<BackgroundAgents> backgroundAgents;            // null: the chat keeps none
    std::function<permissions::AgentCommandRules()> sessionRules;  // empty without a folder
    std::function<bool(const QString &app)> appAllowed;
    std::shared_ptr<tools::CommandChanges> commandChanges;  // null: command changes are not recorded
    tools::FileChecker checkFile;                           // empty: no checks after a change
    std::any chatControl;  // the chat-control service of a coordinator's reply; empty otherwise
    MentionedProcesses mentionedProcesses;
};

struct PreparedAgentLoop {
    std::shared_ptr<AgentLoop> loop;
    std::vector<genkit::Message> requestMessages;
    // What every request of the reply carries besides the round's messages: the system prompt, the
    // tool definitions, the options and the cancellation. Kept for the context views.
    genkit::GenerateRequest request;
    std::shared_ptr<const ToolPermissions> permissions;
    std::shared_ptr<ToolRunner> runner;
    std::function<genkit::ToolContext(const ToolCall &call, ToolProgress progress)> contextFor;
};

// Builds the reply; synchronous, it sends nothing.
PreparedAgentLoop prepareAgentLoop(AgentLoopInputs inputs);

// Whether the message was written by one of the outside coding agents rather than this app's own
// model: such a reply's calls are not ours to send back as tool messages.
bool isOutsideAgentMessage(const ChatMessage &message);

}  // namespace pelto::runtime
