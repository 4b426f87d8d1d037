#pragma once
// The monospaced font of code, paths, commands and diffs, with fallbacks so every system finds one.

#include <QFont>
#include <QStringList>

namespace pelto {

// First choice first.
const QStringList &monospaceFamilies();
QFont monospaceFont(qreal pixelSize);
// `font` with the monospaced families in place of its own, its size and weight kept.
QFont monospaceOf(QFont font);

}  // namespace pelto
