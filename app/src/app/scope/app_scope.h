#pragma once
// The app's one scope of shared state: it creates each controller the first time something asks for
// it and owns it for the rest of the run, so nothing is started in a fixed order at start-up.
// Watching a controller is a connection to its `changed` signal.

#include <QObject>
#include <memory>

#include "agent/hooks/agent_hooks.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/keys/secret_store.h"
#include "agent/llm/orchestration/genkit_provider.h"
#include "agent/llm/orchestration/tool_containers.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "app/home/device_focus.h"
#include "app/home/home_view.h"
#include "app/home/inspector_layout.h"
#include "app/home/shown_features.h"
#include "features/chat/auto_archive_controller.h"
#include "features/chat/chat_clock.h"
#include "features/chat/chat_controller.h"
#include "features/chat/composer_drafts.h"
#include "features/chat/file_conversation_store.h"
#include "features/chat/prompt_stash_controller.h"
#include "features/git/git_providers.h"
#include "features/git/git_view_layouts.h"
#include "features/git/git_writers.h"
#include "features/git/merge_request_prompts_controller.h"
#include "features/project/project_models.h"
#include "features/project/recent_folders_controller.h"
#include "features/settings/language_controller.h"
#include "features/settings/switch_preference_controller.h"
#include "features/settings/theme_mode_controller.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "shared/storage/preferences.h"

namespace pelto {

class AppScope : public QObject {
    Q_OBJECT

public:
    // The app's preferences store and the desktop's keyring.
    explicit AppScope(QObject *parent = nullptr);
    // Another store and secure store, such as a test's own.
    AppScope(std::shared_ptr<Preferences> preferences, std::shared_ptr<llm::SecretStore> secrets,
             QObject *parent = nullptr);
    ~AppScope() override;

    // The app-wide preferences of the settings screens. Without a data folder they keep their
    // defaults and report every change as not saved.
    LanguageController &language();
    ThemeModeController &themeMode();
    NotificationsController &notificationsEnabled();
    AdvancedSettingsController &showAdvancedSettings();

    std::shared_ptr<Preferences> preferences();
    llm::KeyringStorage &secureStorage();
    llm::ApiKeysController &apiKeys();
    llm::AiSettingsController &aiSettings();
    llm::GenkitProvider &genkit();
    llm::ToolContainers &toolContainers();
    // The terminal tabs: the user's shells and the commands the model leaves running.
    TerminalTabsController &terminalTabs();
    // The approvals of project hooks, kept in the preferences, with the user's own hooks from the
    // home folder.
    hooks::AgentHooks &agentHooks();
    ProjectModelsController &projectModels();
    // The last project folders chosen, newest first; the chat controller adds each one.
    RecentFoldersController &recentFolders();
    // The chats kept in "<app data folder>/conversations"; this process writes them unless another
    // one already does.
    FileConversationStore &conversationStore();
    // The one owner of the chats; it starts reading the chat list when first asked for.
    ChatController &chatController();
    // The time the chats read, shared by the controller and the views that date what it does.
    std::shared_ptr<ChatClock> chatClock();
    // The unsent texts of the message box, per chat; none without a preferences store.
    std::shared_ptr<ComposerDrafts> composerDrafts();
    // The prompts set aside for later, in "<app data folder>/prompt_stash.json"; none without a data
    // folder.
    PromptStashController *promptStash();

    // The one git client and the repository state the git screens share, with the writers that ask
    // the side model for commit messages and merge requests.
    GitProviders &git();
    MergeRequestPromptsController &mergeRequestPrompts();
    CommitMessageWriter &commitMessageWriter();
    MergeRequestWriter &mergeRequestWriter();

    // The home workspace's small state: the page the window shows, the pages and devices the
    // user lists, and the inspector's saved layout.
    HomeViewController &homeView();
    ShownFeaturesController &shownFeatures();
    InspectorLayoutController &inspectorLayout();
    // Unified or side-by-side diffs, everywhere the app shows one.
    DiffLayoutController &diffLayout();
    // After how many days idle chats go to the archive.
    AutoArchiveController &autoArchive();
    // How often the agent acted on each device the user can watch.
    DeviceFocus &deviceFocus();

private:
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<llm::SecretStore> secrets_;
    std::unique_ptr<LanguageController> language_;
    std::unique_ptr<ThemeModeController> themeMode_;
    std::unique_ptr<NotificationsController> notificationsEnabled_;
    std::unique_ptr<AdvancedSettingsController> showAdvancedSettings_;
    // Declared in the order they depend on each other, so each goes before what it watches.
    std::shared_ptr<llm::KeyringStorage> secureStorage_;
    std::unique_ptr<llm::ApiKeysController> apiKeys_;
    std::unique_ptr<llm::AiSettingsController> aiSettings_;
    std::unique_ptr<llm::GenkitProvider> genkit_;
    std::unique_ptr<TerminalTabsController> terminalTabs_;
    std::unique_ptr<llm::ToolContainers> toolContainers_;
    std::unique_ptr<hooks::AgentHooks> agentHooks_;
    std::unique_ptr<ProjectModelsController> projectModels_;
    std::unique_ptr<RecentFoldersController> recentFolders_;
    std::shared_ptr<FileConversationStore> conversationStore_;
    std::shared_ptr<ChatClock> chatClock_;
    std::shared_ptr<ComposerDrafts> composerDrafts_;
    std::unique_ptr<PromptStashController> promptStash_;
    std::unique_ptr<ChatController> chatController_;
    std::unique_ptr<GitProviders> git_;
    std::unique_ptr<MergeRequestPromptsController> mergeRequestPrompts_;
    std::unique_ptr<CommitMessageWriter> commitMessageWriter_;
    std::unique_ptr<MergeRequestWriter> mergeRequestWriter_;
    std::unique_ptr<HomeViewController> homeView_;
    std::unique_ptr<ShownFeaturesController> shownFeatures_;
    std::unique_ptr<InspectorLayoutController> inspectorLayout_;
    std::unique_ptr<DiffLayoutController> diffLayout_;
    std::unique_ptr<AutoArchiveController> autoArchive_;
    std::unique_ptr<DeviceFocus> deviceFocus_;
};

}  // namespace pelto
