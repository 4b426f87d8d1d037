/*
 * Scores how alike two texts are by sorting each one's neighbouring pairs and merging the two
 * lists in one pass.
 */
#include "agent/tools/character_pairs.h"

#include <algorithm>

namespace pelto::tools {

std::vector<quint32> characterPairs(QStringView text) {
    std::vector<quint32> pairs;
    // Also keeps an empty text from reaching the reservation below with a size of -1.
    if (text.size() < 2)
        return pairs;
    pairs.reserve(size_t(text.size() - 1));
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        pairs.push_back(quint32(text[i].unicode()) << 16 | text[i + 1].unicode());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

double dice(const std::vector<quint32> &a, const std::vector<quint32> &b) {
    if (a.empty() || b.empty())
        return 0;
    size_t shared = 0;
    // A match uses up one entry on each side. "night" and "nacht" share only "ht": 2 * 1 / (4 + 4)
    // = 0.25.
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            ++shared;
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return 2.0 * double(shared) / double(a.size() + b.size());
}

}  // namespace pelto::tools
