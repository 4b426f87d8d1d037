/*
 * Decides which controls the bar keeps, from plain numbers and flags and without touching a
 * widget. fitTopBar starts with nothing collapsed, measures, and applies one step at a time until
 * the sum fits. The sum asks the same menu and divider predicates as callers do, so a step that
 * fills the menu also pays for the menu's button.
 */
#include "app/home/top_bar_layout.h"

namespace pelto {

namespace {

constexpr int kEdges = 16;
// The title's least room.
constexpr int kTitleRoom = 96;
constexpr int kDividerSlot = 9;

// Steps add up: a call sets flags and clears none, so the caller must go through them in order
// from 0.
void applyStep(TopBarFit &fit, const TopBarContents &contents, int step) {
    switch (step) {
    case 0:
        fit.hideProjectActions = true;
        break;
    case 1:
        fit.compactBranch = true;
        break;
    case 2:
        fit.terminalInMenu = true;
        // A closed panel's toggle leaves with the terminal; an open one stays until the default
        // step.
        if (!contents.panelOpen)
            fit.panelInMenu = true;
        break;
    case 3:
        fit.compactChanges = true;
        break;
    case 4:
        fit.contextInMenu = true;
        break;
    default:
        fit.panelInMenu = true;
        break;
    }
}

}  // namespace

bool topBarMenuShown(const TopBarContents &contents, const TopBarFit &fit) {
    return contents.inspectorItems || (contents.terminalEntry && fit.terminalInMenu) ||
           (contents.panelEntry && fit.panelInMenu) || (fit.contextInMenu && contents.hasMessages);
}

bool topBarDividerShown(const TopBarContents &contents, const TopBarFit &fit) {
    if (!contents.gitButtons)
        return false;
    // The menu button counts as a neighbour too, so moving the last control into the menu keeps
    // the divider.
    return (contents.projectActions && !fit.hideProjectActions) || (contents.terminalEntry && !fit.terminalInMenu) ||
           (contents.panelEntry && !fit.panelInMenu) || topBarMenuShown(contents, fit);
}

int topBarWidthNeeded(const TopBarContents &contents, const TopBarFit &fit) {
    int needed = contents.inset + kEdges + kTitleRoom;
    if (contents.openDrawer)
        needed += kTopBarButton;
    if (contents.showSidebar)
        needed += kTopBarButton;
    if (contents.hasMessages && !fit.contextInMenu)
        needed += kTopBarButton;
    if (contents.clearCoordinator && contents.hasMessages)
        needed += kTopBarButton;
    if (contents.gitButtons) {
        // A 100 px label costs 100 + 44 + 4 = 148, against 40 when compact.
        needed += fit.compactBranch ? kTopBarButton : contents.branchLabelWidth + 44 + kTopBarGap;
        if (contents.changesWidth)
            needed += contents.changesWidth(fit.compactChanges) + kTopBarGap;
        if (contents.pullRequestMarkWidth)
            needed += *contents.pullRequestMarkWidth + kTopBarGap;
        // This button has no step of its own and shrinks together with the branch button.
        if (contents.createPullRequestWidth)
            needed += contents.createPullRequestWidth(fit.compactBranch) + kTopBarGap;
    }
    if (topBarDividerShown(contents, fit))
        needed += kDividerSlot;
    if (contents.terminalEntry && !fit.terminalInMenu)
        needed += kTopBarButton;
    if (contents.projectActions && !fit.hideProjectActions)
        needed += kTopBarButton;
    if (contents.panelEntry && !fit.panelInMenu)
        needed += kTopBarButton;
    // If the menu was empty before, moving one button into it frees nothing: 40 goes and 40 comes
    // back.
    if (topBarMenuShown(contents, fit))
        needed += kTopBarButton;
    if (contents.newChat)
        needed += kTopBarButton;
    return needed;
}

TopBarFit fitTopBar(const TopBarContents &contents, int width) {
    TopBarFit fit;
    // Measuring comes before each step, so a step that frees nothing is simply passed on the way
    // to the next.
    for (int step = 0; step < 6 && topBarWidthNeeded(contents, fit) > width; ++step)
        applyStep(fit, contents, step);
    return fit;
}

}  // namespace pelto
