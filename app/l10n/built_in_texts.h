#pragma once
// The two keyed tables of the catalogues, held side by side in both languages so a command or a
// tool added to one language cannot be missed in the other.

#include <QString>

namespace pelto {

// The description of a built-in slash command (its name with "_" for "-"); empty for another name.
QString builtInCommandText(const QString &name, bool chinese);
// What the doctor's report says an outside tool is needed for; empty for another tool.
QString doctorPurposeText(const QString &tool, bool chinese);

}  // namespace pelto
