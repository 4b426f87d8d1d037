#pragma once
// What the views that choose who answers a chat and start one read and call: the model picker,
// the new-chat view and the first-run steps. They keep nothing of their own; every value comes from
// these controllers, and every choice goes back to them at once. The page that makes the views
// hands them in; a test hands its own. The functions are the other screens' work (the API-key
// dialog, the folder chooser, the settings window, starting an outside agent): an empty one is an
// absent one, and its entry or button does nothing.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/external/external_agent.h"
#include "shared/models/ai_provider.h"
#include "shared/models/ai_settings.h"

class QWidget;

namespace pelto::llm {
class AiSettingsController;
class ApiKeysController;
}  // namespace pelto::llm

namespace pelto {

class ChatController;
class GitProviders;
class ProjectModelsController;

// The outside coding agents found on this computer (a launch command could be resolved), enabled
// in the settings or not, in agent order. Empty until whoever looks for them sets the list.
class FoundExternalAgents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<ExternalAgent> &found() const { return found_; }
    void setFound(std::vector<ExternalAgent> agents);
    // Those of the found agents that the settings enable: the agents a chat can be handed to.
    std::vector<ExternalAgent> installed(const AiSettings &settings) const;

signals:
    void changed();

private:
    std::vector<ExternalAgent> found_;
};

struct ChatSetupSources {
    using ApiKeyDialog = std::function<QCoro::Task<bool>(QWidget *context, AiProvider provider)>;
    using FolderChooser =
        std::function<QCoro::Task<void>(QWidget *context, QString initial, std::function<void(QString)> chosen)>;
    using AgentStarter = std::function<QCoro::Task<bool>(ExternalAgent agent, bool whileChatOpen)>;

    ChatController *chats = nullptr;
    llm::AiSettingsController *settings = nullptr;
    llm::ApiKeysController *keys = nullptr;
    ProjectModelsController *projectModels = nullptr;  // null: no project keeps a model
    GitProviders *git = nullptr;                       // null: no folder's git status is known
    FoundExternalAgents *agents = nullptr;             // null: none found

    // The API-key dialog of a provider; true when it saved a key.
    ApiKeyDialog showApiKeyDialog;
    // The composer's folder chooser, opened at `initial`; it refuses the home folder and its
    // ancestors and folders that are gone, and hands `chosen` any other folder.
    FolderChooser chooseProjectFolder;
    // The settings window, on its first section.
    std::function<void(QWidget *context)> openSettings;
    // Starts an outside agent's program ahead of its first message, so its options become known.
    AgentStarter prepareAgent;
};

// Starts reading the key table when nothing has yet, so that the views reading it get an answer.
void startReadingKeys(const ChatSetupSources &sources);
// The providers with an entry in the key table, in provider order; none while it loads.
std::vector<AiProvider> keyedProviders(const ChatSetupSources &sources);
// The found agents, and the installed ones of the current settings; empty without a list.
std::vector<ExternalAgent> foundAgents(const ChatSetupSources &sources);
std::vector<ExternalAgent> installedAgents(const ChatSetupSources &sources);
// The provider can run without a key: it has no key console address.
bool isKeylessProvider(AiProvider provider);

// Turns a found outside agent into the agent of the next chat: enables it in the settings unless
// they enable it already, then, while `view` is still shown, makes it the draft's agent and starts
// its program without waiting for it.
QCoro::Task<void> useFoundExternalAgent(ChatSetupSources sources, ExternalAgent agent, QWidget *view);

}  // namespace pelto
