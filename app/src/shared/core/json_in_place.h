#pragma once
// Parsing JSON where it lies. The parser reads a little past the end of its input, so parseJson
// copies every text into a buffer with room after it; a text that already sits in a larger buffer,
// such as one line of a whole file read with room to spare, needs no copy.

#include <QByteArrayView>
#include <optional>

#include "shared/core/json.h"

namespace pelto {

// How many readable bytes must follow a text parsed in place; what they hold never matters.
inline constexpr qsizetype jsonReadAhead = 64;

// As parseJson, for a text followed in memory by at least jsonReadAhead readable bytes.
std::optional<Json> parseJsonInPlace(QByteArrayView text);

}  // namespace pelto
