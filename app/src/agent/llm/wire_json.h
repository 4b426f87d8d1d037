#pragma once
// Lenient reads of provider JSON: a member of the wrong type counts as absent, never as a failure,
// since a provider adding or changing a field must not break a running reply.

#include <QString>
#include <optional>

#include "shared/core/json.h"

namespace pelto::llm {

// The member when `value` is an object holding an object under `key`; nullptr otherwise.
const Json *objectAt(const Json &value, const char *key);
std::optional<QString> textAt(const Json &value, const char *key);
// Any JSON number, truncated to a whole number.
std::optional<qint64> countAt(const Json &value, const char *key);

}  // namespace pelto::llm
