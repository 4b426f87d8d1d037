#pragma once
// The one-letter mark of a changed file and the colour it is drawn in, wherever a list of changed
// files shows one: "M" modified in the warning orange, "A" added and "U" untracked in the diff's
// added colour, "D" deleted and "!" conflicted in its removed colour, "R" renamed in the tertiary
// colour.

#include <QChar>
#include <QColor>

#include "features/git/git_status.h"

namespace pelto {

struct AppColorScheme;

struct GitStatusMark {
    QChar letter;
    QColor color;

    bool operator==(const GitStatusMark &) const = default;
};

GitStatusMark gitStatusMark(const GitFileChange &change, const AppColorScheme &scheme);

}  // namespace pelto
