/*
 * Keeps the model list of one provider's server up to date. Each change of keys or settings starts
 * a new read, which waits for the keys, works out the address and key, fetches, and stores the
 * result. Reads may overlap, so a generation number decides whose answer counts.
 */
#include "agent/llm/catalog/server_models_list.h"

#include <QPointer>

#include "agent/llm/catalog/server_models.h"

namespace pelto::llm {

ServerModelsList::ServerModelsList(AiProvider provider, ApiKeysController &keys, AiSettingsController &settings,
                                   std::shared_ptr<HttpClient> client, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), provider_(provider), keys_(keys), settings_(settings), client_(std::move(client)),
      limit_(limit) {
    if (provider_ != AiProvider::openAICompatible) {
        // An empty list, unlike none, tells readers that no answer is pending. Returning before
        // the connections means this list never reads a server.
        models_ = QStringList();
        return;
    }
    connect(&keys_, &ApiKeysController::changed, this, &ServerModelsList::reload);
    connect(&settings_, &AiSettingsController::changed, this, &ServerModelsList::reload);
    reload();
}

ServerModelsList::~ServerModelsList() { client_->close(); }

void ServerModelsList::reload() {
    const quint64 generation = ++generation_;
    // The values are passed as parameters because a coroutine copies those into its frame, while
    // captures would die with the temporary lambda. The QPointer turns null if the list is
    // destroyed during a wait.
    [](QPointer<ServerModelsList> self, quint64 generation) -> QCoro::Task<void> {
        co_await self->keys_.loaded();
        if (!self)
            co_return;
        const AiProvider provider = self->provider_;
        QString baseUrl;
        if (const auto url = self->settings_.settings().baseUrls.find(provider);
            url != self->settings_.settings().baseUrls.end())
            baseUrl = url->second.trimmed();
        // A missing or blank address falls back to the provider's default.
        if (baseUrl.isEmpty())
            baseUrl = providerInfo(provider).defaultBaseUrl.value_or(QString());
        const QString key = self->keys_.state().keys.keyOf(provider).value_or(QString());
        const QStringList models = co_await fetchServerModels(self->client_, baseUrl, key, self->limit_);
        if (!self || generation != self->generation_)
            co_return;
        // The first answer always differs from none, so even an empty one emits the signal.
        if (self->models_ != models) {
            self->models_ = models;
            emit self->changed();
        }
    }(this, generation);
}

}  // namespace pelto::llm
