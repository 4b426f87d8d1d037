/*
 * Converts between JSON objects and ordered lists of text pairs, and compares and hashes those
 * lists without regard to order.
 */
#include "shared/models/text_map.h"

#include "shared/models/record_writer.h"

#include <QHash>
#include <algorithm>

namespace pelto {

TextMap textMapFromJson(const Json &json) {
    TextMap map;
    if (!json.is_object())
        return map;
    // Entries with other values are skipped: {"a":"x","b":1} gives one pair.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.value().is_string())
            map.emplace_back(QString::fromStdString(it.key()), it.value().get<QString>());
    return map;
}

Json textMapToJson(const TextMap &map) {
    Json json = recordObject(map.size());
    // Should a key occur twice in the list, the later value wins.
    for (const auto &[key, value] : map)
        json[key.toStdString()] = value;
    return json;
}

static TextMap sorted(TextMap map) {
    std::sort(map.begin(), map.end());
    return map;
}

// Comparing sizes first spares copying and sorting both maps when they differ in length.
bool sameTextMaps(const TextMap &a, const TextMap &b) { return a.size() == b.size() && sorted(a) == sorted(b); }

size_t textMapHash(const TextMap &map, size_t seed) {
    // Summing the entries' hashes leaves out their order.
    size_t sum = 0;
    for (const auto &[key, value] : map)
        sum += qHashMulti(0, key, value);
    return qHashMulti(seed, sum);
}

}  // namespace pelto
