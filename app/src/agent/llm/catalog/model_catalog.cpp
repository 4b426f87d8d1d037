/*
 * Turns the public model catalog into a map from model id to token prices. Fetching does a size-
 * and time-limited GET and passes the body to the parser, which walks the chosen providers in
 * order and keeps the first usable price of each id. The parser reports an unusable document by
 * throwing, while the fetch turns such failures into a log line and no result.
 */
#include "agent/llm/catalog/model_catalog.h"

#include "agent/llm/catalog/timed_get.h"
#include "agent/llm/genkit/model_error.h"
#include "shared/core/app_log.h"
#include "shared/core/json.h"

namespace pelto::llm {

namespace {

// The catalog's providers whose prices the app uses, earliest first when two price the same id.
constexpr const char *kCatalogProviders[] = {
    "anthropic", "openai", "google", "openrouter", "amazon-bedrock", "google-vertex-anthropic", "google-vertex"};

// The whole catalog is a few megabytes; far more is not a catalog.
constexpr qsizetype kMaxCatalogBytes = 64 * 1024 * 1024;

}  // namespace

ModelPrices parseModelCatalog(const QByteArray &text) {
    const std::optional<Json> json = parseJson(text);
    if (!json)
        throw ModelCatalogError(QStringLiteral("The model catalog isn't valid JSON."));
    if (!json->is_object())
        throw ModelCatalogError(QStringLiteral("The model catalog isn't a JSON object."));
    ModelPrices prices;
    // The order of the array decides, not the order in the document. A provider that is missing or
    // malformed is skipped without failing the rest.
    for (const char *provider : kCatalogProviders) {
        const auto entry = json->find(provider);
        if (entry == json->end() || !entry->is_object())
            continue;
        const auto models = entry->find("models");
        if (models == entry->end() || !models->is_object())
            continue;
        for (auto model = models->begin(); model != models->end(); ++model) {
            const QString id = QString::fromStdString(model.key());
            // An id counts as taken only once a price was stored. If an earlier provider lists it
            // without a usable cost, a later provider can still supply one.
            if (prices.contains(id) || !model->is_object())
                continue;
            const auto cost = model->find("cost");
            if (cost == model->end() || !cost->is_object())
                continue;
            const auto input = cost->find("input");
            const auto output = cost->find("output");
            // Both prices must be JSON numbers: a text such as "1" rejects the entry rather than
            // being converted or read as zero.
            if (input == cost->end() || output == cost->end() || !input->is_number() || !output->is_number())
                continue;
            ModelPrice price{input->get<double>(), output->get<double>(), std::nullopt};
            const auto cacheRead = cost->find("cache_read");
            // The cache price is optional, so a missing or non-numeric one leaves it unset and the
            // model is still kept.
            if (cacheRead != cost->end() && cacheRead->is_number())
                price.cacheRead = cacheRead->get<double>();
            prices.emplace(id, price);
        }
    }
    if (prices.empty())
        throw ModelCatalogError(QStringLiteral("The model catalog lists no prices."));
    return prices;
}

QCoro::Task<std::optional<ModelPrices>> fetchModelCatalog(std::shared_ptr<HttpClient> client,
                                                          ModelCatalogSource source) {
    HttpRequest request;
    request.url = source.url;
    try {
        const TimedAnswer answer =
            co_await getWithin(std::move(client), std::move(request), source.limit, kMaxCatalogBytes);
        if (answer.status != 200) {
            appLog(QStringLiteral("Couldn't read the model catalog: HTTP %1").arg(answer.status));
            co_return std::nullopt;
        }
        // Parsing happens inside the try, so a document that can't be used ends like a failed
        // download.
        co_return parseModelCatalog(answer.body);
    } catch (const std::logic_error &) {
        // This handler must come before the next one, because std::logic_error is itself a
        // std::exception and would otherwise be logged and swallowed.
        throw;  // a fault of the program, not of the catalog
    } catch (const std::exception &e) {
        appLog(QStringLiteral("Couldn't read the model catalog: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

}  // namespace pelto::llm
