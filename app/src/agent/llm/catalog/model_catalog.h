#pragma once
// Reads token prices from the public model catalog, so the costs the app shows follow the providers'
// current prices. The settings controller decides when to read and keeps the result.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/http/http_client.h"
#include "shared/core/app_error.h"
#include "shared/models/model_price.h"

namespace pelto::llm {

inline constexpr char kModelCatalogUrl[] = "https://models.dev/api.json";

using ModelPrices = std::map<QString, ModelPrice>;

class ModelCatalogError : public AppError {
public:
    using AppError::AppError;
};

// Where the catalog is read from and how long it may take; tests point it at their own server.
struct ModelCatalogSource {
    QUrl url = QUrl(QString::fromLatin1(kModelCatalogUrl));
    std::chrono::milliseconds limit = std::chrono::seconds(30);
};

// Prices by model id, the first catalog provider that prices an id winning. Throws ModelCatalogError
// for text that is not a JSON object or that prices no model.
ModelPrices parseModelCatalog(const QByteArray &text);

// None after any failure, which goes to the app log as one line.
QCoro::Task<std::optional<ModelPrices>> fetchModelCatalog(std::shared_ptr<HttpClient> client,
                                                          ModelCatalogSource source = {});

}  // namespace pelto::llm
