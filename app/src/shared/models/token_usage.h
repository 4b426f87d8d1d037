#pragma once
// Tokens of model requests: input (cache reads and writes included), output and the prompt cache.

#include "shared/core/json.h"

namespace pelto {

struct TokenUsage {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;

    Json toJson() const;
    // Throws RecordFormatError when a count is present but not a number.
    static TokenUsage fromJson(const Json &json);

    TokenUsage operator+(const TokenUsage &other) const;
    bool operator==(const TokenUsage &) const = default;
};

size_t qHash(const TokenUsage &usage, size_t seed = 0);

}  // namespace pelto
