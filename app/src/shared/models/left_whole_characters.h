#pragma once
// Cutting text to a length in UTF-16 units, as stored offsets and limits count it, without leaving
// half a character behind.

#include <QString>
#include <algorithm>

namespace pelto {

// The first `limit` units of the text, one fewer when the cut would fall inside a surrogate pair: a
// lone half of a pair is not text, and it turns into a replacement mark or an encoding error on the
// way out.
inline QString leftWholeCharacters(const QString &text, qsizetype limit) {
    qsizetype kept = std::clamp<qsizetype>(limit, 0, text.size());
    if (kept > 0 && kept < text.size() && text.at(kept - 1).isHighSurrogate() && text.at(kept).isLowSurrogate())
        --kept;
    return text.left(kept);
}

}  // namespace pelto
