#pragma once

#include <QString>
#include <QStringList>

namespace pelto {

// The text's lines, split at "\r\n", "\n" or "\r". A terminator at the very end adds no empty line;
// an empty text has no lines.
QStringList textLines(const QString &text);

}  // namespace pelto
