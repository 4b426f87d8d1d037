#pragma once
// The user's API keys by provider, in the order they were entered. A provider with an entry is
// usable, even with an empty key: that is how the providers that run without a key take part.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "shared/models/ai_provider.h"

namespace pelto::llm {

class ApiKeys {
public:
    using Entry = std::pair<AiProvider, QString>;

    const std::vector<Entry> &entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    bool contains(AiProvider provider) const { return find(provider) != nullptr; }
    std::optional<QString> keyOf(AiProvider provider) const;

    // An existing entry keeps its place; a new one goes to the end.
    void set(AiProvider provider, const QString &key);
    void remove(AiProvider provider);

    bool operator==(const ApiKeys &) const = default;

private:
    const Entry *find(AiProvider provider) const;
    std::vector<Entry> entries_;
};

// The secure-store name of a provider's key: "openai_api_key", "vertexai_api_key", ...
QString apiKeyStorageName(AiProvider provider);

// Whether the provider is used only with a key the user entered on its key page; the others (a
// user's own server, Vertex AI with the Google Cloud sign-in) may run without one.
bool hasKeyPage(AiProvider provider);

}  // namespace pelto::llm
