#pragma once
// What the chat controller works with, handed in by whoever makes it: the app scope hands in its
// own controllers, a headless driver or a test its own store and settings. Every plain pointer must
// outlive the controller; the store is shared, as a save under way finishes after the controller.

#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "agent/hooks/agent_hooks.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/orchestration/genkit_provider.h"
#include "agent/llm/orchestration/tool_containers.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "agent/tools/command_changes.h"
#include "features/chat/chat_clock.h"
#include "features/chat/conversation_store.h"
#include "features/git/git_client.h"
#include "features/project/project_models.h"
#include "features/skills/skill_toggles.h"
#include "shared/storage/preferences.h"

namespace pelto {

struct ChatServices {
    std::shared_ptr<ConversationStore> store;
    llm::AiSettingsController *aiSettings = nullptr;
    llm::ApiKeysController *apiKeys = nullptr;
    llm::GenkitProvider *genkit = nullptr;
    llm::ToolContainers *tools = nullptr;
    hooks::AgentHooks *agentHooks = nullptr;           // null: no hooks run
    ProjectModelsController *projectModels = nullptr;  // null: no project keeps a model
    SkillTogglesController *skillToggles = nullptr;    // null: every skill is on
    std::shared_ptr<const GitClient> git = std::make_shared<const GitClient>();
    std::shared_ptr<tools::CommandChanges> commandChanges;  // null: what commands change is not kept
    std::shared_ptr<ChatClock> clock = std::make_shared<ChatClock>();
    std::shared_ptr<Preferences> preferences;  // null: the auto-run default of new chats is not kept
    // The folders the user worked in, newest first, and the way to add one; empty: none are kept.
    std::function<QCoro::Task<QStringList>()> recentFolders;
    std::function<void(const QString &folder)> addRecentFolder;
    // How long a finished reply waits for the user before the Notification hooks hear of it.
    std::chrono::milliseconds idleNotice = std::chrono::seconds(60);
};

}  // namespace pelto
