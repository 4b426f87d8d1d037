/*
 * Drives both layout buttons through real clicks and menu actions, with controllers that share one
 * preferences file in a temporary test environment, and checks the controllers' state and the
 * buttons' texts.
 */
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "features/git/git_view_layouts.h"
#include "features/git/ui/diff_layout_button.h"
#include "features/git/ui/git_file_list_layout_button.h"
#include "testing/test_environment.h"

namespace pelto {
namespace {

TEST(GitLayoutButtons, SwitchTheStoredLayouts) {
    testing_support::TestEnvironment environment;
    environment.writeFile(QStringLiteral("data/preferences.json"), "{}");
    const auto preferences = std::make_shared<Preferences>(environment.dataDir() + QStringLiteral("/preferences.json"));

    DiffLayoutController diff(preferences);
    DiffLayoutButton diffButton(diff);
    // With empty preferences the layout starts as unified, so the tooltip offers the other one.
    EXPECT_EQ(diffButton.toolTip(), "Show side by side");
    EXPECT_GE(diffButton.minimumSize().width(), 28);
    QTest::mouseClick(&diffButton, Qt::LeftButton);
    // Read straight after the click, without running an event loop: the new layout must hold at
    // once.
    EXPECT_EQ(diff.state(), DiffLayout::split);
    EXPECT_EQ(diffButton.toolTip(), "Show unified");
    QTest::mouseClick(&diffButton, Qt::LeftButton);
    EXPECT_EQ(diff.state(), DiffLayout::unified);

    GitFileListLayoutController files(preferences);
    GitFileListLayoutButton filesButton(files);
    EXPECT_EQ(filesButton.toolTip(), "View options");
    EXPECT_EQ(filesButton.size(), QSize(24, 24));
    // Declared after the button, so the menu is destroyed before its parent, which would otherwise
    // delete it as well.
    std::unique_ptr<QMenu> menu(filesButton.makeMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "View as Tree");
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    menu->actions()[0]->trigger();
    EXPECT_EQ(files.state(), GitFileListLayout::tree);
    // Check marks are set when a menu is built, so the new choice shows in a fresh one.
    menu.reset(filesButton.makeMenu());
    EXPECT_TRUE(menu->actions()[0]->isChecked());
}

}  // namespace
}  // namespace pelto
