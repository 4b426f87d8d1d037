/*
 * Keeps the entries in a flat vector searched linearly by provider, which preserves entry order,
 * while set holds a provider to one entry. Lookups tell a missing provider from one whose key is
 * empty.
 */
#include "agent/llm/keys/api_keys.h"

#include <algorithm>

namespace pelto::llm {

const ApiKeys::Entry *ApiKeys::find(AiProvider provider) const {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [provider](const Entry &e) { return e.first == provider; });
    // Points into the vector, so a later set or remove can leave it dangling; keyOf copies the key
    // out instead.
    return it == entries_.end() ? nullptr : &*it;
}

std::optional<QString> ApiKeys::keyOf(AiProvider provider) const {
    const Entry *entry = find(provider);
    return entry ? std::optional<QString>(entry->second) : std::nullopt;
}

void ApiKeys::set(AiProvider provider, const QString &key) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [provider](const Entry &e) { return e.first == provider; });
    if (it != entries_.end())
        it->second = key;
    else
        entries_.emplace_back(provider, key);
}

void ApiKeys::remove(AiProvider provider) {
    std::erase_if(entries_, [provider](const Entry &e) { return e.first == provider; });
}

QString apiKeyStorageName(AiProvider provider) {
    return aiProviderName(provider).toLower() + QStringLiteral("_api_key");
}

bool hasKeyPage(AiProvider provider) { return providerInfo(provider).keyUrl.has_value(); }

}  // namespace pelto::llm
