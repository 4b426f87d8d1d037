/*
 * Finds the usage object of a response or stream event and reads its two cache counts, giving none
 * when neither is there.
 */
#include "agent/llm/cache_usage.h"

#include "agent/llm/wire_json.h"

namespace pelto::llm {

std::optional<CacheUsage> cacheUsageIn(const Json &value) {
    const Json *usage = nullptr;
    if (const Json *message = objectAt(value, "message"))
        usage = objectAt(*message, "usage");
    // A message without its own usage also falls back to the outer one.
    if (!usage)
        usage = objectAt(value, "usage");
    if (!usage)
        return std::nullopt;
    auto read = countAt(*usage, "cache_read_input_tokens");
    auto written = countAt(*usage, "cache_creation_input_tokens");
    if (!read && !written)
        return std::nullopt;
    // One count is enough; the absent one is reported as 0.
    return CacheUsage{read.value_or(0), written.value_or(0)};
}

}  // namespace pelto::llm
