/*
 * Creates the app's services on first use, owns them and hands out the same object on every later
 * call. The accessors call one another for what they need, so asking for the chat controller also
 * brings up its store, settings, keys, models, tools and hooks. Some controllers accept a missing
 * preference store and get it through storeIfAny(); others call preferences() themselves, and its
 * exception reaches their caller. The checks take no lock, so the scope has to be used from one
 * thread.
 */
#include "app/scope/app_scope.h"

#include "agent/hooks/hook_settings.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/system_secret_store.h"
#include "agent/tools/background_tools.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/process_tool.h"
#include "agent/tools/terminal_command.h"
#include "agent/tools/web_fetch.h"
#include "agent/tools/web_search.h"
#include "app/scope/file_tools_provider.h"
#include "features/chat/file_conversation_store.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "shared/storage/preferences_error.h"

namespace pelto {

AppScope::AppScope(QObject *parent) : QObject(parent) {}

// A store given here is used in place of the default one. A null argument is the same as none:
// preferences() and secureStorage() then make their own when first asked.
AppScope::AppScope(std::shared_ptr<Preferences> preferences, std::shared_ptr<llm::SecretStore> secrets, QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)), secrets_(std::move(secrets)) {}

// The order follows how the objects were built: the writers and the chat controller were given the
// model provider, the tool containers were too, and the provider was given the settings and keys.
// A new service that refers to one of these needs its reset above it. The members not named here
// go afterwards, in reverse order of declaration.
AppScope::~AppScope() {
    // Watchers go before what they watch.
    mergeRequestWriter_.reset();
    commitMessageWriter_.reset();
    chatController_.reset();
    toolContainers_.reset();
    genkit_.reset();
    aiSettings_.reset();
    apiKeys_.reset();
}

namespace {

// The store, or none when the app has no data folder to keep one in.
std::shared_ptr<Preferences> storeIfAny(AppScope &scope) {
    // After a failure preferences_ is still null, so each later caller tries again and logs again.
    // Only PreferencesError is caught; any other exception passes through.
    try {
        return scope.preferences();
    } catch (const PreferencesError &e) {
        appLog(e.message());
        return nullptr;
    }
}

// The recent folders are read at once; the chat controller awaits them as it would a slow store.
QCoro::Task<QStringList> readyFolders(QStringList folders) { co_return folders; }

}  // namespace

LanguageController &AppScope::language() {
    // The controller keeps what it was given when it was made: one created without a store is not
    // rebuilt if a store can be opened later.
    if (!language_)
        language_ = std::make_unique<LanguageController>(storeIfAny(*this));
    return *language_;
}

ThemeModeController &AppScope::themeMode() {
    if (!themeMode_)
        themeMode_ = std::make_unique<ThemeModeController>(storeIfAny(*this));
    return *themeMode_;
}

NotificationsController &AppScope::notificationsEnabled() {
    if (!notificationsEnabled_)
        notificationsEnabled_ = std::make_unique<NotificationsController>(storeIfAny(*this));
    return *notificationsEnabled_;
}

AdvancedSettingsController &AppScope::showAdvancedSettings() {
    if (!showAdvancedSettings_)
        showAdvancedSettings_ = std::make_unique<AdvancedSettingsController>(storeIfAny(*this));
    return *showAdvancedSettings_;
}

// Throws PreferencesError when the store cannot be had, and keeps nothing in that case. Callers
// that can do without a store go through storeIfAny().
std::shared_ptr<Preferences> AppScope::preferences() {
    if (!preferences_)
        preferences_ = preferencesProvider();
    return preferences_;
}

llm::KeyringStorage &AppScope::secureStorage() {
    if (!secureStorage_) {
        // The system's secret store is created only if the constructor was given none, so a test's
        // store is never bypassed.
        if (!secrets_)
            secrets_ = std::make_shared<llm::SystemSecretStore>();
        secureStorage_ = std::make_shared<llm::KeyringStorage>(secrets_);
    }
    return *secureStorage_;
}

llm::ApiKeysController &AppScope::apiKeys() {
    if (!apiKeys_) {
        // Called for its effect: it fills secureStorage_, which the next line passes on as a
        // shared pointer.
        secureStorage();
        apiKeys_ = std::make_unique<llm::ApiKeysController>(secureStorage_, preferences());
    }
    return *apiKeys_;
}

// If preferences() throws, nothing has been assigned yet, so the next call starts over.
llm::AiSettingsController &AppScope::aiSettings() {
    if (!aiSettings_)
        aiSettings_ =
            std::make_unique<llm::AiSettingsController>(preferences(), std::make_shared<llm::NetworkHttpClient>());
    return *aiSettings_;
}

llm::GenkitProvider &AppScope::genkit() {
    if (!genkit_)
        genkit_ = std::make_unique<llm::GenkitProvider>(apiKeys(), aiSettings());
    return *genkit_;
}

// Registers one definer per tool set; a definer gets the Genkit instance its tools are to be
// registered with, so the same definer can serve several instances.
llm::ToolContainers &AppScope::toolContainers() {
    if (!toolContainers_) {
        toolContainers_ = std::make_unique<llm::ToolContainers>(genkit());
        toolContainers_->setDefiner(llm::ToolSet::file, fileToolsDefiner(std::make_shared<const GitClient>()));
        toolContainers_->setDefiner(
            llm::ToolSet::plan, [](genkit::Genkit &instance) { return tools::definePlanTools(instance.registry()); });
        toolContainers_->setDefiner(llm::ToolSet::webFetch, [](genkit::Genkit &instance) {
            return llm::Tools{tools::defineWebFetchTool(instance.registry())};
        });
        toolContainers_->setDefiner(llm::ToolSet::webSearch, [](genkit::Genkit &instance) {
            return llm::Tools{tools::defineWebSearchTool(instance)};
        });
        // Fetched once, outside the definers, which hold it by reference. The tabs must therefore
        // outlive the containers, which the destructor resets before any member goes. Both sets
        // below get the same tabs, so the background tools work on the tabs that the terminal tool
        // starts its commands in.
        TerminalTabsController &tabs = terminalTabs();
        toolContainers_->setDefiner(llm::ToolSet::terminal, [&tabs](genkit::Genkit &instance) {
            return llm::Tools{tools::defineRunTerminalCommandTool(instance, tools::backgroundCommandStart(tabs))};
        });
        toolContainers_->setDefiner(llm::ToolSet::background, [&tabs](genkit::Genkit &instance) {
            llm::Tools defined = tools::defineBackgroundTools(instance, tabs);
            // The process tool belongs to the background set, so it is defined together with the
            // tools that work on the tabs.
            defined.push_back(tools::defineProcessTool(instance));
            return defined;
        });
    }
    return *toolContainers_;
}

TerminalTabsController &AppScope::terminalTabs() {
    if (!terminalTabs_)
        terminalTabs_ = std::make_unique<TerminalTabsController>();
    return *terminalTabs_;
}

hooks::AgentHooks &AppScope::agentHooks() {
    if (!agentHooks_) {
        const QString home = homeDirectory();
        // An unknown home folder is passed on as none, because an empty string would look like a
        // path.
        agentHooks_ = std::make_unique<hooks::AgentHooks>(
            preferences(), home.isEmpty() ? std::nullopt : std::optional<QString>(home), hooks::loadAgentHooks);
    }
    return *agentHooks_;
}

ProjectModelsController &AppScope::projectModels() {
    if (!projectModels_)
        projectModels_ = std::make_unique<ProjectModelsController>(preferences());
    return *projectModels_;
}

RecentFoldersController &AppScope::recentFolders() {
    if (!recentFolders_)
        recentFolders_ = std::make_unique<RecentFoldersController>(storeIfAny(*this));
    return *recentFolders_;
}

FileConversationStore &AppScope::conversationStore() {
    // Held by shared pointer because the chat controller gets a share of the store too.
    if (!conversationStore_)
        conversationStore_ = std::make_shared<FileConversationStore>(defaultConversationsFolder());
    return *conversationStore_;
}

// Gathers the services and moves them into the controller in one go. The pointers among them do
// not own anything: those objects stay with the scope and have to live as long as the controller.
// An exception from one of the accessors leaves chatController_ null, and a later call tries
// again.
ChatController &AppScope::chatController() {
    if (!chatController_) {
        ChatServices services;
        // Makes sure conversationStore_ is set before it is copied below.
        conversationStore();
        services.store = conversationStore_;
        services.aiSettings = &aiSettings();
        services.apiKeys = &apiKeys();
        services.genkit = &genkit();
        services.tools = &toolContainers();
        services.agentHooks = &agentHooks();
        services.projectModels = &projectModels();
        services.clock = chatClock();
        services.preferences = storeIfAny(*this);
        RecentFoldersController &recent = recentFolders();
        // The value is read at each call, so folders added after the controller was made are
        // included.
        services.recentFolders = [&recent] { return readyFolders(recent.value()); };
        // The task is dropped without being awaited; the saving goes on by itself, and the caller
        // does not learn when it is done.
        services.addRecentFolder = [&recent](const QString &folder) { QCoro::Task<void> adding = recent.add(folder); };
        chatController_ = std::make_unique<ChatController>(std::move(services));
    }
    return *chatController_;
}

// One clock shared by the chat controller and the prompt stash, so both take their time from the
// same source.
std::shared_ptr<ChatClock> AppScope::chatClock() {
    if (!chatClock_)
        chatClock_ = std::make_shared<ChatClock>();
    return chatClock_;
}

// Null when there is no preference store, so callers have to check. Nothing is remembered about
// the failure, and the next call tries to open the store again.
std::shared_ptr<ComposerDrafts> AppScope::composerDrafts() {
    if (!composerDrafts_)
        if (std::shared_ptr<Preferences> store = storeIfAny(*this))
            composerDrafts_ = std::make_shared<ComposerDrafts>(std::move(store));
    return composerDrafts_;
}

// Null when the app's data folder offers no place for the stash; each call then tries anew. The
// scope keeps ownership of the controller it returns.
PromptStashController *AppScope::promptStash() {
    if (!promptStash_)
        if (std::optional<FilePromptStashStore> store = FilePromptStashStore::inAppData())
            promptStash_ = std::make_unique<PromptStashController>(std::move(*store), chatClock());
    return promptStash_.get();
}

HomeViewController &AppScope::homeView() {
    if (!homeView_)
        homeView_ = std::make_unique<HomeViewController>();
    return *homeView_;
}

ShownFeaturesController &AppScope::shownFeatures() {
    if (!shownFeatures_)
        shownFeatures_ = std::make_unique<ShownFeaturesController>(storeIfAny(*this));
    return *shownFeatures_;
}

GitProviders &AppScope::git() {
    if (!git_)
        git_ = std::make_unique<GitProviders>(std::make_shared<const GitClient>());
    return *git_;
}

MergeRequestPromptsController &AppScope::mergeRequestPrompts() {
    if (!mergeRequestPrompts_)
        mergeRequestPrompts_ = std::make_unique<MergeRequestPromptsController>(preferences());
    return *mergeRequestPrompts_;
}

// Uses the same model provider, keys and settings as the chats. The first call therefore creates
// them if no chat has yet, and throws if there is no preference store.
CommitMessageWriter &AppScope::commitMessageWriter() {
    if (!commitMessageWriter_)
        commitMessageWriter_ = std::make_unique<CommitMessageWriter>(
            git().gitClientProvider(), gitSideModelSource(genkit(), apiKeys(), aiSettings()));
    return *commitMessageWriter_;
}

// Like the commit message writer, but also given the user's prompts controller, which needs the
// preference store as well.
MergeRequestWriter &AppScope::mergeRequestWriter() {
    if (!mergeRequestWriter_)
        mergeRequestWriter_ = std::make_unique<MergeRequestWriter>(
            git().gitClientProvider(), gitSideModelSource(genkit(), apiKeys(), aiSettings()), mergeRequestPrompts());
    return *mergeRequestWriter_;
}

DiffLayoutController &AppScope::diffLayout() {
    if (!diffLayout_)
        diffLayout_ = std::make_unique<DiffLayoutController>(storeIfAny(*this));
    return *diffLayout_;
}

InspectorLayoutController &AppScope::inspectorLayout() {
    if (!inspectorLayout_)
        inspectorLayout_ = std::make_unique<InspectorLayoutController>(storeIfAny(*this));
    return *inspectorLayout_;
}

AutoArchiveController &AppScope::autoArchive() {
    if (!autoArchive_)
        autoArchive_ = std::make_unique<AutoArchiveController>(storeIfAny(*this));
    return *autoArchive_;
}

DeviceFocus &AppScope::deviceFocus() {
    if (!deviceFocus_)
        deviceFocus_ = std::make_unique<DeviceFocus>();
    return *deviceFocus_;
}

}  // namespace pelto
