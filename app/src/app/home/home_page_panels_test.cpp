// The page's panels as the user meets them: toggles in a wide and a narrow window, the inspector's
// edge dragged wider, narrower and off the window, and the terminal under the chat.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/home/home_page.h"
#include "app/home/home_page_test_support.h"
#include "app/home/inspector_slide.h"
#include "app/home/panel_page.h"
#include "features/terminal/terminal_panel.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "features/terminal/terminal_view.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/resize_handle.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

struct PanelsHome : home_test_support::Home {
    explicit PanelsHome(Json preferences = Json::object()) : Home(nullptr, std::move(preferences)) {
        setWidth(1400, 800);
    }
    // Outside the message box, where Alt and a digit would be typed.
    void press(int key, Qt::KeyboardModifiers modifiers) {
        keys->focusNode()->setFocus();
        QTest::keyClick(keys->focusNode(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // Drags the inspector's edge by `dx` pixels in steps, as a hand would.
    void dragEdge(int dx) {
        auto *handle = page->findChild<ResizeHandle *>("inspectorHandle");
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * i / steps, 0)),
                             handle->mapToGlobal(QPointF(from + QPoint(dx * i / steps, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
        QApplication::processEvents();
    }
};

TEST(HomePagePanels, AShortcutOpensClosesOrSwitchesThePanelInOneStep) {
    PanelsHome home;
    home.press(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::session);
    home.press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
    home.press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    // The inspector's own key brings back the panel chosen last.
    home.press(Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
    home.press(Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
}

TEST(HomePagePanels, ANarrowWindowShowsAPanelOnAPageOfItsOwn) {
    PanelsHome home;
    home.setWidth(799, 800);
    home.page->togglePanel(InspectorPanel::session);
    ASSERT_NE(home.page->panelPage(), nullptr);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt) << "a page leaves the page's panel alone";
    EXPECT_EQ(home.page->panelPage()->geometry(), home.page->rect());
    QTest::keyClick(home.page->panelPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return home.page->panelPage() == nullptr; }));
    home.setWidth(800, 800);
    home.page->togglePanel(InspectorPanel::session);
    EXPECT_EQ(home.page->panelPage(), nullptr);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::session);
}

TEST(HomePagePanels, TheInspectorsEdgeWidensNarrowsAndClosesIt) {
    PanelsHome home;
    home.page->setSidePanel(InspectorPanel::history);
    EXPECT_EQ(home.page->inspectorWidth(), 482) << "1400 - 273 - 5 - 640";
    home.dragEdge(-100);
    EXPECT_EQ(home.page->inspectorWidth(), 582);
    EXPECT_EQ(home.scope->inspectorLayout().state().width, 582.0);
    // Ending between 220 and 340 leaves 340.
    home.dragEdge(300);
    EXPECT_EQ(home.page->inspectorWidth(), 340);
    // Below 220 the inspector closes, and comes back at the width it had before that drag.
    home.dragEdge(200);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    home.page->toggleInspector();
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
    EXPECT_EQ(home.page->inspectorWidth(), 340);
    // A double click returns to the default, also for the next start.
    auto *handle = home.page->findChild<ResizeHandle *>("inspectorHandle");
    QTest::mouseDClick(handle, Qt::LeftButton);
    EXPECT_EQ(home.page->inspectorWidth(), 482);
    EXPECT_EQ(home.scope->inspectorLayout().state().width, std::nullopt);
}

TEST(HomePagePanels, TheLayoutComesBackAtStartWithoutADevicePanel) {
    {
        PanelsHome home(Json{{"inspector_layout.v1", R"({"panel":"history","showing":"history","width":400})"}});
        EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
        EXPECT_EQ(home.page->inspectorWidth(), 400);
    }
    PanelsHome home(Json{{"inspector_layout.v1", R"({"panel":"simulator","showing":"simulator"})"}});
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !home.scope->inspectorLayout().state().showing; }))
        << "the first wide build drops a device panel from the saved layout";
}

TEST(HomePagePanels, TheTerminalOpensUnderTheChatAndKeepsItsBounds) {
    PanelsHome home;
    home.press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    ASSERT_TRUE(home.page->terminalOpen());
    auto *box = home.page->findChild<QWidget *>("terminalBox");
    ASSERT_TRUE(box && box->isVisible());
    EXPECT_EQ(home.page->terminalHeight(), 280);
    EXPECT_EQ(home.scope->terminalTabs().state().tabs.size(), 1u);
    auto *terminal = home.page->findChild<TerminalPanel *>("terminalPanel");
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->height(), 280);
    // The edge above it: up makes it taller, never past the window's height less 252.
    auto *handle = home.page->findChild<ResizeHandle *>("terminalHandle");
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(handle->rect().center() - QPoint(0, 1000)),
                     handle->mapToGlobal(QPointF(handle->rect().center() - QPoint(0, 1000))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton);
    EXPECT_EQ(home.page->terminalHeight(), 800 - 252);
    // Its key closes it again, from inside the shell too.
    terminal->view()->setFocus();
    QTest::keyClick(terminal->view(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_FALSE(home.page->terminalOpen());
    EXPECT_FALSE(box->isVisible());
    // In a narrow window the terminal comes on a page.
    home.setWidth(700, 800);
    home.page->toggleTerminal();
    ASSERT_NE(home.page->panelPage(), nullptr);
    EXPECT_NE(home.page->panelPage()->findChild<TerminalPanel *>(), nullptr);
    EXPECT_FALSE(home.page->terminalOpen());
}

}  // namespace
}  // namespace pelto
