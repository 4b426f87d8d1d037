/*
 * Answers, for the views that set up a chat, which providers have a key and which outside agents
 * are found or enabled. The readers are plain functions over the controllers in ChatSetupSources,
 * and they give empty results when a controller is absent. FoundExternalAgents holds the one list
 * kept here and signals only real changes to it. useFoundExternalAgent is the writing path:
 * settings first, then the draft, then the agent's start.
 */
#include "features/chat/ui/chat_setup_sources.h"

#include <QPointer>
#include <QWidget>

#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/chat_controller.h"
#include "shared/core/app_log.h"

namespace pelto {

void FoundExternalAgents::setFound(std::vector<ExternalAgent> agents) {
    // std::unique drops only equal neighbours, so the list is sorted first: B, A, B becomes A, B,
    // B and then A, B. Sorting also lets the comparison below ignore the order in which agents
    // were found.
    std::sort(agents.begin(), agents.end());
    agents.erase(std::unique(agents.begin(), agents.end()), agents.end());
    if (agents == found_)
        return;
    found_ = std::move(agents);
    emit changed();
}

std::vector<ExternalAgent> FoundExternalAgents::installed(const AiSettings &settings) const {
    std::vector<ExternalAgent> enabled;
    for (const ExternalAgent agent : found_)
        if (settings.externalAgentSetup(externalAgentId(agent)).enabled())
            enabled.push_back(agent);
    return enabled;
}

void startReadingKeys(const ChatSetupSources &sources) {
    if (sources.keys && sources.keys->state().loading) {
        // The task is dropped, not awaited: the read goes on by itself.
        QCoro::Task<llm::ApiKeys> reading = sources.keys->loaded();
        Q_UNUSED(reading);
    }
}

std::vector<AiProvider> keyedProviders(const ChatSetupSources &sources) {
    std::vector<AiProvider> keyed;
    if (!sources.keys || sources.keys->state().loading)
        return keyed;
    for (const AiProvider provider : allAiProviders)
        if (sources.keys->state().keys.contains(provider))
            keyed.push_back(provider);
    return keyed;
}

std::vector<ExternalAgent> foundAgents(const ChatSetupSources &sources) {
    return sources.agents ? sources.agents->found() : std::vector<ExternalAgent>{};
}

std::vector<ExternalAgent> installedAgents(const ChatSetupSources &sources) {
    if (!sources.agents || !sources.settings)
        return {};
    return sources.agents->installed(sources.settings->settings());
}

bool isKeylessProvider(AiProvider provider) { return !providerInfo(provider).keyUrl.has_value(); }

QCoro::Task<void> useFoundExternalAgent(ChatSetupSources sources, ExternalAgent agent, QWidget *view) {
    // The view can be destroyed while the settings are being saved; the QPointer is then null and
    // the draft stays as it was.
    const QPointer<QWidget> shown(view);
    const QString id = externalAgentId(agent);
    if (sources.settings && !sources.settings->settings().externalAgentSetup(id).enabled()) {
        try {
            QCoro::Task<void> enabling = sources.settings->setExternalAgentEnabled(id, true);
            co_await enabling;
        } catch (const std::exception &error) {
            appLog(QStringLiteral("Could not turn on ") + externalAgentLabel(agent) + QStringLiteral(": ") +
                   QString::fromUtf8(error.what()));
            // An agent that could not be enabled never becomes the draft's agent.
            co_return;
        }
    }
    if (!shown || !sources.chats)
        co_return;
    sources.chats->setDraftAgent(id);
    if (sources.prepareAgent) {
        QCoro::Task<bool> starting = sources.prepareAgent(agent, false);
        Q_UNUSED(starting);
    }
}

}  // namespace pelto
