#pragma once
// File names on Linux are bytes, and programs such as git print them as they are: a name that is
// not UTF-8 must still reach the program (or the file system) again byte for byte after it has
// been held and shown as text. These two functions convert losslessly: a byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC00 + byte in the text, and turns back into that byte on the way out. Valid UTF-8 converts as
// usual.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace pelto {

QString fileNameText(QByteArrayView bytes);
QByteArray fileNameBytes(QStringView text);

// The pieces of `bytes` between the separators (NUL for git's -z lists); views into `bytes`.
QList<QByteArrayView> splitBytes(QByteArrayView bytes, char separator);

}  // namespace pelto
