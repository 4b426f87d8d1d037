#pragma once

#include <QString>

namespace pelto {

// The text without the white space at its end.
inline QString trimmedEnd(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

}  // namespace pelto
