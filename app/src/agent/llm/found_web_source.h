#pragma once
// A web page that a model's server-side search reported, as the request chain finds it in the
// provider's answer. The chat turns these into its own source records.

#include <QList>
#include <QString>
#include <optional>

#include "shared/core/json.h"

namespace pelto::llm {

struct FoundWebSource {
    QString url;
    std::optional<QString> title;
    bool cited = false;
    bool operator==(const FoundWebSource &other) const = default;
};

// Every search result and citation in the value, in the order met, one per URL: the first title
// found is kept, and a URL counts as cited when any of its occurrences was.
QList<FoundWebSource> webSourcesIn(const Json &value);

}  // namespace pelto::llm
