#pragma once
// A map of texts to texts that keeps its stored order (so records round-trip unchanged) and compares
// as a map, without regard to order.

#include <QString>
#include <utility>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

using TextMap = std::vector<std::pair<QString, QString>>;

// The entries of a JSON object whose values are texts; anything else gives an empty map.
TextMap textMapFromJson(const Json &json);
Json textMapToJson(const TextMap &map);
bool sameTextMaps(const TextMap &a, const TextMap &b);
size_t textMapHash(const TextMap &map, size_t seed);

}  // namespace pelto
