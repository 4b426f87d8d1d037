/*
 * Asks a server for its models and reduces the answer to a sorted list of distinct names. The
 * fetch builds the address and optional bearer header, does a limited GET, and parses the body
 * only for status 200. Unreadable text, another status or a failed request all end as an empty
 * list.
 */
#include "agent/llm/catalog/server_models.h"

#include <algorithm>

#include "agent/llm/base_url.h"
#include "agent/llm/catalog/timed_get.h"
#include "shared/core/json.h"

namespace pelto::llm {

namespace {

// A server with thousands of models still answers in well under this.
constexpr qsizetype kMaxModelsBytes = 8 * 1024 * 1024;

}  // namespace

QStringList parseServerModels(const QByteArray &text) {
    const std::optional<Json> json = parseJson(text);
    if (!json || !json->is_object())
        return {};
    auto list = json->find("data");
    // A null data counts as missing, but one of another wrong type does not: it ends in an empty
    // list even if models is present.
    if (list == json->end() || list->is_null())
        list = json->find("models");
    if (list == json->end() || !list->is_array())
        return {};
    QStringList names;
    for (const Json &entry : *list) {
        if (!entry.is_object())
            continue;
        // The first field that isn't null decides, even when its value is unusable. An entry with
        // id 7 and name "b" therefore gives no name at all.
        for (const char *field : {"id", "name", "model"}) {
            const auto value = entry.find(field);
            if (value == entry.end() || value->is_null())
                continue;
            if (value->is_string()) {
                const QString name = value->get<QString>().trimmed();
                if (!name.isEmpty())
                    names.append(name);
            }
            break;
        }
    }
    std::sort(names.begin(), names.end());
    // std::unique only drops neighbouring repeats, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QCoro::Task<QStringList> fetchServerModels(std::shared_ptr<HttpClient> client, QString baseUrl, QString key,
                                           std::chrono::milliseconds limit) {
    const QString base = withoutTrailingSlashes(baseUrl.trimmed());
    HttpRequest request;
    request.url = QUrl(base + QStringLiteral("/models"));
    if (!key.isEmpty())
        request.headers.set("Authorization", "Bearer " + key.toUtf8());
    try {
        const TimedAnswer answer = co_await getWithin(std::move(client), std::move(request), limit, kMaxModelsBytes);
        if (answer.status == 200)
            co_return parseServerModels(answer.body);
    } catch (const std::logic_error &) {
        // Program faults are passed on; the handler below would hide them as an empty list.
        throw;
    } catch (const std::exception &) {
        // A server that is off, slow or confused simply offers no models.
    }
    co_return QStringList();
}

}  // namespace pelto::llm
