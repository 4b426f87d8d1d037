#include <gtest/gtest.h>

#include "app/home/home_panels.h"

namespace {

using pelto::InspectorPanel;
using pelto::SidePanelModel;

TEST(HomePanels, InspectorWidthLeavesTheChatItsRoom) {
    struct Case {
        int window;
        bool sidebar;
        std::optional<double> chosen;
        int width;
    };
    const std::vector<Case> cases = {
        {1400, true, std::nullopt, 482},                                    // 1400 - 273 - 5 - 640
        {1200, false, std::nullopt, 520},                                   // at most 520 by default
        {1000, false, std::nullopt, 355}, {900, false, std::nullopt, 340},  // never under 340
        {1400, false, 200.0, 340},        {1400, false, 1200.0, 1035},      // a chosen width leaves the chat 360
        {600, false, 500.0, 340},                                           // a window too small for both: still 340
        {1400, true, 400.4, 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pelto::inspectorWidthFor(c.window, c.sidebar, c.chosen), c.width)
            << c.window << (c.sidebar ? " with the sidebar" : "");
}

TEST(HomePanels, TerminalHeightStaysBetweenItsBounds) {
    EXPECT_EQ(pelto::terminalPanelHeightFor(std::nullopt, 900), 280);
    EXPECT_EQ(pelto::terminalPanelHeightFor(50, 900), 120);
    EXPECT_EQ(pelto::terminalPanelHeightFor(800, 900), 648);
    EXPECT_EQ(pelto::terminalPanelHeightFor(std::nullopt, 300), 120) << "a short window still shows 120";
}

TEST(HomePanels, OneSidePanelAtATimeAndTheModelsPanelGivesWayAfterTheReply) {
    SidePanelModel panels;
    // The user's own toggles: the same panel closes, another switches in one step.
    EXPECT_TRUE(panels.toggle(InspectorPanel::session, false));
    EXPECT_TRUE(panels.toggle(InspectorPanel::history, false));
    EXPECT_EQ(panels.shown(), InspectorPanel::history);
    EXPECT_FALSE(panels.toggle(InspectorPanel::history, false));
    EXPECT_EQ(panels.shown(), std::nullopt);
    EXPECT_TRUE(panels.toggle(InspectorPanel::files, false, true));
    EXPECT_TRUE(panels.toggle(InspectorPanel::files, false, true)) << "show only ever opens";

    // The model brings the simulator forward while Session shows; Session returns after the reply.
    panels.toggle(InspectorPanel::session, false);
    EXPECT_TRUE(panels.modelShows(InspectorPanel::simulator));
    EXPECT_FALSE(panels.modelShows(InspectorPanel::simulator)) << "already in front";
    EXPECT_TRUE(panels.modelShows(InspectorPanel::browser));
    EXPECT_EQ(panels.handBack(), std::pair(InspectorPanel::session, InspectorPanel::browser))
        << "the panel before the model's first one is what returns";
    panels.replyEnded(false);
    EXPECT_EQ(panels.shown(), InspectorPanel::session);

    // The user moved on during the reply: their panel stays.
    panels.modelShows(InspectorPanel::simulator);
    panels.toggle(InspectorPanel::files, true);
    panels.replyEnded(false);
    EXPECT_EQ(panels.shown(), InspectorPanel::files);

    // A device in full view keeps its place.
    panels.toggle(InspectorPanel::session, false);
    panels.modelShows(InspectorPanel::android);
    panels.replyEnded(true);
    EXPECT_EQ(panels.shown(), InspectorPanel::android);

    // Closed by the user during a reply: not brought forward again until the reply ends.
    panels.close(InspectorPanel::android, true);
    EXPECT_TRUE(panels.declined(InspectorPanel::android));
    EXPECT_FALSE(panels.modelShows(InspectorPanel::android));
    EXPECT_EQ(panels.shown(), std::nullopt);
    panels.replyEnded(false);
    EXPECT_TRUE(panels.modelShows(InspectorPanel::android));
    // Closing while no reply runs declines nothing; opening by hand lifts a decline at once.
    panels.close(InspectorPanel::android, false);
    EXPECT_FALSE(panels.declined(InspectorPanel::android));
    panels.toggle(InspectorPanel::browser, true);
    panels.closeAll(true);
    EXPECT_TRUE(panels.declined(InspectorPanel::browser));
    panels.toggle(InspectorPanel::browser, true);
    EXPECT_FALSE(panels.declined(InspectorPanel::browser));
    // Another chat: declines and the hand-back are dropped.
    panels.toggle(InspectorPanel::session, false);
    panels.modelShows(InspectorPanel::computer);
    panels.close(InspectorPanel::history, true);
    EXPECT_TRUE(panels.handBack().has_value()) << "closing a panel that does not show changes nothing";
    panels.chatChanged();
    EXPECT_FALSE(panels.handBack().has_value());
}

TEST(HomePanels, OnlyPanelsWithoutADeviceComeBackAtStart) {
    for (const InspectorPanel panel : pelto::allInspectorPanels()) {
        SidePanelModel panels;
        panels.restore(panel);
        EXPECT_EQ(panels.shown().has_value(), !pelto::isDevicePanel(panel)) << int(panel);
    }
}

}  // namespace
