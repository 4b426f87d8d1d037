#pragma once

#include <QString>
#include <QStringList>

namespace pelto {

// The text's lines, split at "\r\n", "\n" or "\r". A terminator at the very end adds no empty line;
// an empty text has no lines.
QStringList textLines(const QString &text);

// How many "\n" the text holds. Found by the library's vectorised search, which is several times
// quicker than counting unit by unit on prose: a long chat's row estimates count a whole chat.
qsizetype lineFeedCount(QStringView text);

}  // namespace pelto
