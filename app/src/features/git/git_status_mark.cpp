/*
 * Maps a changed file's status to its letter and to a colour taken from the given scheme, so that
 * marks follow the theme.
 */
#include "features/git/git_status_mark.h"

#include "features/git/diff_colors.h"
#include "shared/theme/app_theme.h"

namespace pelto {

GitStatusMark gitStatusMark(const GitFileChange &change, const AppColorScheme &scheme) {
    const DiffColors diff = diffColors(scheme);
    switch (change.status) {
    case GitFileStatus::modified:
        return {u'M', AppTheme::warning(scheme)};
    case GitFileStatus::added:
        return {u'A', diff.added};
    case GitFileStatus::deleted:
        return {u'D', diff.removed};
    case GitFileStatus::renamed:
        return {u'R', scheme.tertiary};
    case GitFileStatus::untracked:
        return {u'U', diff.added};
    case GitFileStatus::conflicted:
        return {u'!', diff.removed};
    }
    // Reached only by a value outside the enumerators, which then looks modified. A new status
    // needs its own case above.
    return {u'M', AppTheme::warning(scheme)};
}

}  // namespace pelto
