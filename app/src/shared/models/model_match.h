#pragma once
// A typed model query resolved to a provider's model, a thinking level, or both.

#include <QString>
#include <optional>

#include "shared/models/ai_provider.h"
#include "shared/models/thinking_level.h"

namespace pelto {

struct ModelMatch {
    // `id` and `provider` are both set or both none; with neither the query named only a level.
    std::optional<QString> id;
    std::optional<AiProvider> provider;
    std::optional<ThinkingLevel> thinking;

    bool operator==(const ModelMatch &) const = default;
};

}  // namespace pelto
