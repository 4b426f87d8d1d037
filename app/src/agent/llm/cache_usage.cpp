#include "agent/llm/cache_usage.h"

namespace pelto::llm {

namespace {

const Json *objectAt(const Json &value, const char *key) {
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    return it != value.end() && it->is_object() ? &*it : nullptr;
}

std::optional<qint64> integerAt(const Json &object, const char *key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->is_number_float() ? static_cast<qint64>(it->get<double>()) : it->get<qint64>();
}

}  // namespace

std::optional<CacheUsage> cacheUsageIn(const Json &value) {
    const Json *usage = nullptr;
    if (const Json *message = objectAt(value, "message"))
        usage = objectAt(*message, "usage");
    if (!usage)
        usage = objectAt(value, "usage");
    if (!usage)
        return std::nullopt;
    auto read = integerAt(*usage, "cache_read_input_tokens");
    auto written = integerAt(*usage, "cache_creation_input_tokens");
    if (!read && !written)
        return std::nullopt;
    return CacheUsage{read.value_or(0), written.value_or(0)};
}

}  // namespace pelto::llm
