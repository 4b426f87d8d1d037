#pragma once
// How the chat's top bar fits the width it is given. It starts with every control on the bar and,
// while the controls need more width than there is, collapses step by step: the project actions
// go, the branch buttons lose their labels, the terminal (and a closed panel toggle) move into the
// "More" menu, the changed-files button loses its label, the context meter moves into the menu,
// and last the panel toggle follows it.

#include <functional>
#include <optional>

namespace pelto {

// What the bar holds, as far as its width is concerned.
struct TopBarContents {
    int inset = 0;  // room kept for the window's own buttons
    bool openDrawer = false;
    bool showSidebar = false;
    bool hasMessages = false;  // the context meter shows only then
    bool clearCoordinator = false;
    // The git buttons, when the bar shows them: the branch label's width, the changed-files and
    // create-pull-request buttons' widths (full or compact), the pull-request mark's width.
    bool gitButtons = false;
    int branchLabelWidth = 0;
    std::function<int(bool compact)> changesWidth;
    std::optional<int> pullRequestMarkWidth;
    std::function<int(bool compact)> createPullRequestWidth;  // empty: no host for a new request
    bool projectActions = false;
    bool terminalEntry = false;
    bool panelEntry = false;
    bool panelOpen = false;
    bool inspectorItems = false;  // the inspector offers tabs
    bool newChat = false;
};

struct TopBarFit {
    bool hideProjectActions = false;
    bool compactBranch = false;
    bool terminalInMenu = false;
    bool panelInMenu = false;
    bool compactChanges = false;
    bool contextInMenu = false;

    bool operator==(const TopBarFit &) const = default;
};

// A bar button's width with the gap that follows it, and that gap.
inline constexpr int kTopBarButton = 40;
inline constexpr int kTopBarGap = 4;

bool topBarMenuShown(const TopBarContents &contents, const TopBarFit &fit);
bool topBarDividerShown(const TopBarContents &contents, const TopBarFit &fit);
int topBarWidthNeeded(const TopBarContents &contents, const TopBarFit &fit);
// The fewest steps, in their order, that make the bar fit `width`; all six when nothing fits.
TopBarFit fitTopBar(const TopBarContents &contents, int width);

}  // namespace pelto
