#pragma once
// Reading the per-call context of the command tools: each value is taken only when it has the
// type its key promises, anything else counts as absent.

#include <QString>
#include <any>
#include <optional>

#include "agent/llm/genkit/tool_registry.h"

namespace pelto::tools {

template <typename T>
std::optional<T> contextValue(const genkit::ToolContext &context, const char *key) {
    const auto found = context.find(QString::fromLatin1(key));
    if (found == context.end())
        return std::nullopt;
    if (const T *value = std::any_cast<T>(&found->second))
        return *value;
    return std::nullopt;
}

// The user's command time limit in seconds; 60 when the context has none.
qint64 userLimitIn(const genkit::ToolContext &context);

}  // namespace pelto::tools
