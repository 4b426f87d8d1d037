#pragma once
// Prompt-cache figures of an Anthropic-family response, as the request chain reads them.

#include <QtGlobal>
#include <optional>

#include "shared/core/json.h"

namespace pelto::llm {

struct CacheUsage {
    qint64 read = 0;     // cache-read input tokens
    qint64 written = 0;  // cache-creation input tokens
    bool operator==(const CacheUsage &other) const = default;
};

// From a stream event or a whole response: `message.usage` of a message-start event, else the
// value's own `usage`; none when neither cache count is a number.
std::optional<CacheUsage> cacheUsageIn(const Json &value);

}  // namespace pelto::llm
