#pragma once
// The price of one model in dollars per million tokens, and the built-in list prices.

#include <QString>
#include <map>
#include <optional>

#include "shared/core/json.h"

namespace pelto {

struct ModelPrice {
    double input = 0;
    double output = 0;
    std::optional<double> cacheRead;  // none: no separate price for prompt-cache reads

    Json toJson() const;
    // Throws RecordFormatError when the value is not an object or lacks a numeric input or output.
    static ModelPrice fromJson(const Json &json);

    bool operator==(const ModelPrice &) const = default;
};

// The built-in list prices by model id alone (gateway spellings of the same models have none).
const std::map<QString, ModelPrice> &listPrices();

}  // namespace pelto
