/*
 * Checks the letter and colour of each status against the light and the dark scheme.
 */
#include "features/git/git_status_mark.h"

#include <gtest/gtest.h>

#include "features/git/diff_colors.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

TEST(GitStatusMark, EachStatusHasItsLetterInItsColourInBothThemes) {
    for (const ThemeData *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        const AppColorScheme &scheme = theme->scheme();
        const DiffColors diff = diffColors(scheme);
        // The expected colours come from the same theme functions the code uses, so this table
        // checks which colour is chosen, not its value.
        const std::pair<GitFileStatus, GitStatusMark> cases[] = {
            {GitFileStatus::modified, {u'M', AppTheme::warning(scheme)}},
            {GitFileStatus::added, {u'A', diff.added}},
            {GitFileStatus::deleted, {u'D', diff.removed}},
            {GitFileStatus::renamed, {u'R', scheme.tertiary}},
            {GitFileStatus::untracked, {u'U', diff.added}},
            {GitFileStatus::conflicted, {u'!', diff.removed}},
        };
        for (const auto &[status, mark] : cases) {
            GitFileChange change;
            change.status = status;
            // The letter is printed on a mismatch to tell which case failed.
            EXPECT_EQ(gitStatusMark(change, scheme), mark) << QString(mark.letter).toStdString();
        }
    }
    // Pins one actual colour, which the table above could not notice changing.
    EXPECT_EQ(AppTheme::warning(AppTheme::dark().scheme()), QColor("#F0883E"));
}

}  // namespace
}  // namespace pelto
