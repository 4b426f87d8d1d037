#pragma once
// The chat controller's record of one reply of its own agent while it is written: the run that owns
// it, and everything gathered for it before the loop starts. Private to the controller's files.

#include <memory>
#include <optional>
#include <vector>

#include "agent/hooks/reply_hooks.h"
#include "agent/llm/genkit/genkit.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/permissions/reply_tool_sets.h"
#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/folder_context.h"
#include "agent/runtime/reply_draft.h"
#include "features/chat/chat_controller.h"

namespace pelto {

struct ChatController::ModelSetup {
    AiSettings current;   // the app's settings as they are
    AiSettings settings;  // as the chat's model changes them
    genkit::ModelReference model;
    std::shared_ptr<genkit::Genkit> instance;
    // There is a framework, a model and a key (or a keyless entry) for the settings' provider.
    bool usable = false;
};

// The project's hooks that may run; a failure to read them is logged and counts as none.
QCoro::Task<QList<hooks::AgentHook>> allowedHooks(hooks::AgentHooks *agentHooks, QString folder);

struct ChatController::Run {
    std::shared_ptr<llm::CancelToken> cancel = std::make_shared<llm::CancelToken>();
};

struct ChatController::Reply {
    QString id;
    std::shared_ptr<Run> run;
    bool isNew = false;
    bool fresh = false;  // the chat had no messages before this send
    bool continuing = false;
    bool submitted = false;
    QString title;
    AiSettings settings;
    genkit::ModelReference model;
    std::shared_ptr<genkit::Genkit> instance;
    std::optional<QString> folder;
    std::optional<QString> projectFolder;
    runtime::FolderContext context;
    permissions::ReplyTools tools;
    // The chat's messages before this send, put back when a hook blocks the prompt.
    MessageList before;
    // What goes to the model: every message but the empty reply (the reply too when continuing).
    std::vector<ChatMessage> toSend;
    std::shared_ptr<runtime::ReplyDraft> draft;
    std::shared_ptr<const hooks::ReplyHooks> hooks = std::make_shared<hooks::ReplyHooks>();
    std::optional<QCoro::Task<QList<hooks::AgentHook>>> hooksLoading;
    std::optional<QCoro::Task<std::optional<QString>>> branchLoading;
    std::optional<QCoro::Task<std::optional<SandboxKind>>> sandboxLoading;
    std::optional<QString> branch;
    std::optional<SandboxKind> sandbox;
    std::optional<double> spendThreshold;
    // The loop's stop was handled, so the clean-up sends what was queued.
    bool endedCommonly = false;
};

}  // namespace pelto
