#pragma once
// The models a provider's server offers, for the settings screens: read when first made and again
// whenever the AI settings or the API keys change. Only a user's OpenAI-compatible server is asked;
// every other provider offers its built-in list, so this one stays empty for them.

#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "agent/llm/http/http_client.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/settings/ai_settings_controller.h"

namespace pelto::llm {

class ServerModelsList : public QObject {
    Q_OBJECT

public:
    // `client` is closed with the list.
    ServerModelsList(AiProvider provider, ApiKeysController &keys, AiSettingsController &settings,
                     std::shared_ptr<HttpClient> client, std::chrono::milliseconds limit = std::chrono::seconds(3),
                     QObject *parent = nullptr);
    ~ServerModelsList() override;

    // None while the first answer is awaited.
    const std::optional<QStringList> &models() const { return models_; }

signals:
    void changed();

private:
    void reload();

    AiProvider provider_;
    ApiKeysController &keys_;
    AiSettingsController &settings_;
    std::shared_ptr<HttpClient> client_;
    std::chrono::milliseconds limit_;
    std::optional<QStringList> models_;
    // Only the answer to the latest read is kept; an older one that comes late is dropped.
    quint64 generation_ = 0;
};

}  // namespace pelto::llm
