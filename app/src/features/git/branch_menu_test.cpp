/*
 * Checks the filter, the grouping and the menu items for branches. The first two tests compare
 * plain lists; the third builds a real QMenu for each case, records through callbacks which
 * branches were added and which group was toggled, then clicks a header. Each case starts with a
 * fresh menu and fresh records, so no result carries over to the next.
 */
#include "features/git/branch_menu.h"

#include <QMenu>
#include <QTest>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

TEST(BranchMenu, TheFilterIgnoresCaseAndBlanksAndMatchesAnywhere) {
    const QStringList branches = {"main", "feature/login", "origin/Feat-2", "fix-feat"};
    // An empty or blank filter keeps the whole list in its order. The padded "  FEAT " must still
    // find "origin/Feat-2" and "fix-feat", so blanks are trimmed, case is ignored and the match
    // need not be at the start.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"", branches},
        {"   ", branches},
        {"  FEAT ", {"feature/login", "origin/Feat-2", "fix-feat"}},
        {"origin", {"origin/Feat-2"}},
        {"zzz", {}},
    };
    for (const auto &[filter, kept] : cases)
        EXPECT_EQ(filterBranches(branches, filter), kept) << filter.toStdString();
}

TEST(BranchMenu, RemoteBranchesFallIntoGroupsInTheOrderTheyFirstCome) {
    // "upstream" comes first because its first branch does, although "origin/a/x" stands between
    // its two entries. Only the first slash splits off the group, and a name without a slash forms
    // its own.
    const RemoteBranchGroups groups =
        remoteBranchGroups({"upstream/b", "origin/a/x", "upstream/c", "bare", "origin/d"});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], std::make_pair(QString("upstream"), QStringList({"upstream/b", "upstream/c"})));
    EXPECT_EQ(groups[1], std::make_pair(QString("origin"), QStringList({"origin/a/x", "origin/d"})));
    EXPECT_EQ(groups[2], std::make_pair(QString("bare"), QStringList({"bare"})));
}

TEST(BranchMenu, GroupsOpenWhileFilteringAndOtherwiseOnlyWhenExpanded) {
    AppTheme::install(AppTheme::light());
    const QStringList remote = {"origin/a", "origin/b", "upstream/c"};
    struct Case {
        QSet<QString> expanded;
        bool filtering;
        QStringList entries;
        bool togglable;
    };
    const std::vector<Case> cases = {
        {{}, false, {}, true},
        {{"upstream"}, false, {"upstream/c"}, true},
        {{}, true, {"origin/a", "origin/b", "upstream/c"}, false},
    };
    for (const Case &c : cases) {
        QMenu menu;
        QStringList entries;
        QStringList toggled;
        const QList<QAction *> added = remoteBranchMenuItems(
            menu, c.expanded, c.filtering,
            [&entries](QMenu &into, const QString &branch) {
                entries << branch;
                return into.addAction(branch);
            },
            [&toggled](const QString &name) { toggled << name; }, remote);
        EXPECT_EQ(entries, c.entries);
        // Each of the two groups adds a header action even when folded, so expanding only
        // "upstream" gives 2 + 1 = 3.
        EXPECT_EQ(added.size(), 2 + c.entries.size());
        auto *header = menu.findChild<RemoteBranchGroupHeader *>("remote-group:origin");
        ASSERT_TRUE(header);
        EXPECT_EQ(header->count(), 2);
        EXPECT_EQ(header->expanded(), c.filtering || c.expanded.contains("origin"));
        EXPECT_EQ(header->togglable(), c.togglable);
        // Pressing a header folds or opens its group later, never while the menu is being built.
        menu.resize(300, 300);
        // The menu isn't shown here, so the header gets its size by hand before the click.
        header->resize(header->sizeHint());
        QTest::mouseClick(header, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(toggled, c.togglable ? QStringList{"origin"} : QStringList{});
    }
}

}  // namespace
}  // namespace pelto
