/*
 * Decides which side panel is in front and how large the inspector and terminal are. The size
 * functions turn a window size and an optional user choice into a bounded size. The model's
 * methods share three pieces of state: the shown panel, the panels declined during the current
 * reply, and the pair that says which panel to bring back.
 */
#include "app/home/home_panels.h"

#include <algorithm>

namespace pelto {

int inspectorWidthFor(int windowWidth, bool sidebarShownInline, std::optional<double> chosen) {
    const int sidebar = sidebarShownInline ? 272 + 1 : 0;
    const int room = windowWidth - sidebar - kInspectorHandleWidth;
    const double preferred = chosen ? *chosen : double(std::min(room - kChatPaneRoom, kInspectorDefaultMost));
    // Raised to the least width so that the clamp's bounds stay in order: a 600 wide window
    // without sidebar has room 595, and 595 - 360 = 235 becomes 340.
    const int most = std::max(room - kChatPaneLeast, kInspectorLeastWidth);
    // Rounds to the nearest whole pixel, so 400.4 gives 400.
    return int(std::clamp(preferred, double(kInspectorLeastWidth), double(most)) + 0.5);
}

int terminalPanelHeightFor(std::optional<int> chosen, int windowHeight) {
    const int most = std::max(windowHeight - kTerminalRoomAbove, kTerminalLeastHeight);
    return std::clamp(chosen.value_or(kTerminalDefaultHeight), kTerminalLeastHeight, most);
}

bool isDevicePanel(InspectorPanel panel) {
    return panel == InspectorPanel::simulator || panel == InspectorPanel::android || panel == InspectorPanel::browser ||
           panel == InspectorPanel::computer;
}

void SidePanelModel::closing(InspectorPanel panel, bool generating) {
    if (isDevicePanel(panel) && generating)
        declined_.insert(panel);
}

bool SidePanelModel::toggle(InspectorPanel panel, bool generating, bool show) {
    // Any toggle by the user counts as moving on, so nothing is handed back later.
    handBack_.reset();
    const bool opening = show || shown_ != panel;
    if (!opening) {
        closing(panel, generating);
        shown_.reset();
        return false;
    }
    shown_ = panel;
    declined_.erase(panel);
    return true;
}

void SidePanelModel::close(InspectorPanel panel, bool generating) {
    if (shown_ != panel)
        return;
    handBack_.reset();
    closing(panel, generating);
    shown_.reset();
}

void SidePanelModel::closeAll(bool generating) {
    handBack_.reset();
    if (shown_)
        closing(*shown_, generating);
    shown_.reset();
}

bool SidePanelModel::modelShows(InspectorPanel panel) {
    if (shown_ == panel || declined(panel))
        return false;
    // The first panel replaced is kept through later ones: Session, then simulator, then browser
    // still returns to Session.
    const std::optional<InspectorPanel> previous = handBack_ ? std::optional(handBack_->first) : shown_;
    shown_ = panel;
    if (previous && *previous != panel)
        handBack_ = std::pair(*previous, panel);
    return true;
}

void SidePanelModel::replyEnded(bool deviceInFullView) {
    declined_.clear();
    // Taken out before the checks, so a pair that is not used now cannot act on a later reply.
    const std::optional<std::pair<InspectorPanel, InspectorPanel>> back = std::exchange(handBack_, std::nullopt);
    if (!back || shown_ != back->second || deviceInFullView)
        return;
    shown_ = back->first;
}

void SidePanelModel::chatChanged() {
    declined_.clear();
    handBack_.reset();
}

void SidePanelModel::restore(InspectorPanel panel) {
    if (shown_ || isDevicePanel(panel))
        return;
    shown_ = panel;
}

}  // namespace pelto
