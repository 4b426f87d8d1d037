#include <gtest/gtest.h>

#include "app/home/top_bar_layout.h"

namespace {

using pelto::TopBarContents;
using pelto::TopBarFit;

// A chat with messages in a repository: a 100 px branch label, a changed-files button of 80 px
// (40 compact), project actions, the terminal and a closed inspector toggle, and "New chat".
TopBarContents repositoryBar() {
    TopBarContents contents;
    contents.hasMessages = true;
    contents.gitButtons = true;
    contents.branchLabelWidth = 100;
    contents.changesWidth = [](bool compact) { return compact ? 40 : 80; };
    contents.projectActions = true;
    contents.terminalEntry = true;
    contents.panelEntry = true;
    contents.newChat = true;
    return contents;
}

TopBarFit steps(int count, bool panelOpen = false) {
    TopBarFit fit;
    fit.hideProjectActions = count >= 1;
    fit.compactBranch = count >= 2;
    fit.terminalInMenu = count >= 3;
    fit.panelInMenu = (count >= 3 && !panelOpen) || count >= 6;
    fit.compactChanges = count >= 4;
    fit.contextInMenu = count >= 5;
    return fit;
}

TEST(TopBarLayout, CollapsesOneStepAtATimeAsTheWidthShrinks) {
    const TopBarContents contents = repositoryBar();
    EXPECT_EQ(pelto::topBarWidthNeeded(contents, {}), 553) << "112 + 40 + 148 + 84 + 9 + 3 x 40 + 40";
    struct Case {
        int width;
        int steps;
    };
    for (const Case c : std::initializer_list<Case>{{553, 0},
                                                    {552, 1},
                                                    {513, 1},
                                                    {512, 2},
                                                    {405, 2},
                                                    {404, 3},
                                                    {365, 3},
                                                    {364, 4},
                                                    {325, 4},
                                                    {324, 5},
                                                    {100, 6}})
        EXPECT_EQ(pelto::fitTopBar(contents, c.width), steps(c.steps)) << c.width;
    // Once the terminal went into the menu, the menu shows and takes its place.
    EXPECT_FALSE(pelto::topBarMenuShown(contents, steps(2)));
    EXPECT_TRUE(pelto::topBarMenuShown(contents, steps(3)));
}

TEST(TopBarLayout, AnOpenInspectorToggleStaysOnTheBarUntilTheLastStep) {
    TopBarContents contents = repositoryBar();
    contents.panelOpen = true;
    const TopBarFit fifth = pelto::fitTopBar(contents, pelto::topBarWidthNeeded(contents, steps(5, true)));
    EXPECT_EQ(fifth, steps(5, true));
    EXPECT_FALSE(fifth.panelInMenu);
    EXPECT_TRUE(pelto::fitTopBar(contents, 100).panelInMenu);
}

TEST(TopBarLayout, TheMenuAndTheDividerShowOnlyWithSomethingToHold) {
    TopBarContents plain;
    plain.inset = 76;
    EXPECT_EQ(pelto::topBarWidthNeeded(plain, {}), 76 + 16 + 96) << "no chat: the title's room alone";
    EXPECT_FALSE(pelto::topBarMenuShown(plain, {}));
    TopBarFit contextOnly;
    contextOnly.contextInMenu = true;
    EXPECT_FALSE(pelto::topBarMenuShown(plain, contextOnly)) << "a chat without messages has no meter";
    plain.inspectorItems = true;
    EXPECT_TRUE(pelto::topBarMenuShown(plain, {}));
    // The divider parts the git buttons from what follows them, and only then.
    EXPECT_FALSE(pelto::topBarDividerShown(plain, {}));
    TopBarContents git;
    git.gitButtons = true;
    EXPECT_FALSE(pelto::topBarDividerShown(git, {}));
    git.terminalEntry = true;
    EXPECT_TRUE(pelto::topBarDividerShown(git, {}));
    // A repository with a pull request and a host for a new one adds both.
    git.branchLabelWidth = 100;
    git.pullRequestMarkWidth = 60;
    git.createPullRequestWidth = [](bool compact) { return compact ? 40 : 120; };
    TopBarFit compact;
    compact.compactBranch = true;
    EXPECT_EQ(pelto::topBarWidthNeeded(git, {}) - pelto::topBarWidthNeeded(git, compact), (148 - 40) + (124 - 44));
}

}  // namespace
