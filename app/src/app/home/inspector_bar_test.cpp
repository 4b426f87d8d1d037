// The inspector's tab bar: how many tabs fit, what goes into "More", and the keys that move
// between panels.

#include "app/home/inspector_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "app/home/inspector_frame.h"
#include "app/home/inspector_scope.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "testing/wait.h"

namespace pelto {
namespace {

// Every panel offered, with one open; each toggle records its panel.
struct Panels {
    // Unset means no panel is open. items() copies this state into the list it returns, so after a
    // change the list has to be fetched again; an earlier list keeps the old state.
    std::optional<InspectorPanel> open;
    std::vector<InspectorPanel> toggled;
    // With these three features shown and a toggle for each panel, all eight panels are listed,
    // whichever one is open.
    ShownFeatures shown = {AppFeature::browser, AppFeature::simulator, AppFeature::android};

    std::vector<PanelItem> items() {
        return inspectorItems(
            [this](InspectorPanel panel) {
                // The toggle captures this struct's address, so a Panels must stay in place and
                // outlive the items and bars made from it.
                return PanelToggle{open == panel, [this, panel] {
                                       toggled.push_back(panel);
                                       open = panel;
                                   }};
            },
            shown);
    }
};

// Turns item indices back into panels. It needs items with an id, which inspectorItems sets on
// each one.
std::vector<InspectorPanel> panelsAt(const std::vector<PanelItem> &items, const std::vector<int> &indices) {
    std::vector<InspectorPanel> panels;
    for (int index : indices)
        panels.push_back(*items[std::size_t(index)].id);
    return panels;
}

using P = InspectorPanel;

TEST(InspectorTabs, FitsSixOfEightAt340AndGivesTheOpenPanelTheLastTab) {
    Panels panels;
    panels.open = P::files;
    std::vector<PanelItem> items = panels.items();
    ASSERT_EQ(items.size(), 8u);
    // At 340 the room is 340 - 20 for padding - 34 for the menu button - 9 for the group divider =
    // 277. Six tabs and the label need 6 * 34 + 72 = 276; a seventh tab would need 310.
    InspectorTabFit fit = fitInspectorTabs(items, 340);
    EXPECT_EQ(panelsAt(items, fit.buttons),
              (std::vector{P::session, P::files, P::changes, P::history, P::browser, P::simulator}));
    EXPECT_EQ(panelsAt(items, fit.more), (std::vector{P::android, P::computer}));

    // Computer has index 7, past the six that fit, so it takes the last slot from simulator, which
    // moves to the front of the menu.
    panels.open = P::computer;
    items = panels.items();
    fit = fitInspectorTabs(items, 340);
    EXPECT_EQ(panelsAt(items, fit.buttons),
              (std::vector{P::session, P::files, P::changes, P::history, P::browser, P::computer}));
    EXPECT_EQ(panelsAt(items, fit.more), (std::vector{P::simulator, P::android}));

    // Narrower than a label and one tab: as many tabs as the room holds; none below one tab.
    EXPECT_EQ(fitInspectorTabs(items, 160).buttons.size(), 2u);
    // 80 leaves 80 - 63 = 17, less than one 34 px tab. At 160 the room is 97: too little for a tab
    // with the label (106), but enough for two tabs without it.
    EXPECT_TRUE(fitInspectorTabs(items, 80).buttons.empty());
    // Wide enough for all, and one group only needs no room for a divider.
    EXPECT_TRUE(fitInspectorTabs(items, 600).more.empty());
    // An empty function means the panel is not offered. Without browser, computer and the devices,
    // the four panels left are all in the first group.
    const std::vector<PanelItem> four = inspectorItems(
        [](InspectorPanel panel) {
            return PanelToggle{false, panel == P::computer || panel == P::browser ? std::function<void()>()
                                                                                  : std::function<void()>([] {})};
        },
        {});
    ASSERT_EQ(four.size(), 4u);
    // The width is exact: 262 - 54 leaves 208, which is 4 * 34 + 72. With the divider's 9 taken
    // off as well, only three tabs would fit.
    EXPECT_EQ(fitInspectorTabs(four, 4 * 34 + 72 + 20 + 34).buttons.size(), 4u);
}

TEST(InspectorTabs, ListsDevicesWhenShownOrOpenAndTooltipsCarryTheKeys) {
    // The tooltips are compared as English text, so the language is set before the items are
    // built.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    Panels panels;
    panels.shown = defaultShownFeatures();
    std::vector<PanelItem> items = panels.items();
    std::vector<InspectorPanel> listed;
    for (const PanelItem &item : items)
        listed.push_back(*item.id);
    EXPECT_EQ(listed, (std::vector{P::session, P::files, P::changes, P::history, P::browser, P::computer}));
    EXPECT_EQ(items[1].tooltip, "Files (Ctrl+Shift+E)");
    // Computer has no shortcut, so its tooltip is the bare label.
    EXPECT_EQ(items.back().tooltip, "Computer use");
    panels.open = P::android;
    items = panels.items();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const PanelItem &item) { return item.id == P::android; }))
        << "a hidden device still lists while it shows";
    EXPECT_FALSE(
        std::any_of(items.begin(), items.end(), [](const PanelItem &item) { return item.id == P::simulator; }));
}

// Puts a bar in an active window for the tests that need keyboard focus. The panels are declared
// before the bar and so destroyed after it, because the bar's items call back into them.
struct ShownBar {
    Panels panels;
    std::unique_ptr<InspectorBar> bar;

    explicit ShownBar(std::optional<InspectorPanel> open, int width = 340) {
        AppTheme::install(AppTheme::light());
        panels.open = open;
        bar = std::make_unique<InspectorBar>(panels.items(), [] {});
        bar->resize(width, InspectorBar::kHeight);
        bar->show();
        QApplication::setActiveWindow(bar.get());
        // Widgets take the keyboard focus only in the active window, so wait for it. The ASSERT
        // macros cannot be used in a constructor, so a failure here is recorded and the test goes
        // on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    }
};

TEST(InspectorTabs, ArrowKeysWrapOverAllPanelsAndTheOpenTabIgnoresATap) {
    {
        ShownBar last(P::computer);
        InspectorTabButton *tab = last.bar->tabFor(P::computer);
        ASSERT_NE(tab, nullptr);
        QTest::mouseClick(tab, Qt::LeftButton);
        EXPECT_TRUE(last.panels.toggled.empty()) << "the open panel's tab does nothing";
        tab->setFocus();
        QTest::keyClick(tab, Qt::Key_Right);
        EXPECT_EQ(last.panels.toggled, std::vector{P::session}) << "right on the last wraps to the first";
        EXPECT_EQ(InspectorBar::pendingFocus, P::session);
        // No new bar is built here to use up the pending focus, and as a static it would carry
        // over to the bar of the next block.
        InspectorBar::pendingFocus.reset();
    }
    {
        ShownBar none(std::nullopt);
        InspectorTabButton *first = none.bar->tabFor(P::session);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Right);
        // The first key changed panels.open, but this bar still holds the items it was built with,
        // none of them open. End goes to the last panel regardless.
        QTest::keyClick(first, Qt::Key_End);
        EXPECT_EQ(none.panels.toggled, (std::vector{P::files, P::computer}));
        InspectorBar::pendingFocus.reset();
    }
    {
        ShownBar none(std::nullopt);
        InspectorTabButton *first = none.bar->tabFor(P::session);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Left);
        EXPECT_EQ(none.panels.toggled, std::vector{P::computer}) << "with none open, left opens the last";
        InspectorBar::pendingFocus.reset();
    }
}

TEST(InspectorTabs, TheTabOfAPanelOpenedByKeyTakesTheFocusWhenBuilt) {
    ShownBar bar(P::files);
    // Differs from the open panel, files, to show that the focus follows pendingFocus and not the
    // open tab.
    InspectorBar::pendingFocus = P::history;
    // As a child of the shown bar it sits in the active window and can take the focus. Declared
    // later, it is destroyed first and leaves its parent, which would otherwise delete an object
    // on the stack.
    InspectorBar rebuilt(
        bar.panels.items(), [] {}, bar.bar.get());
    rebuilt.resize(340, InspectorBar::kHeight);
    rebuilt.show();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rebuilt.tabFor(P::history)));
    EXPECT_FALSE(InspectorBar::pendingFocus);
}

TEST(InspectorTabs, MoreListsTheRestWithTheOpenOneDisabledThenHide) {
    ShownBar bar(P::computer);
    bool hidden = false;
    InspectorBar withClose(bar.panels.items(), [&hidden] { hidden = true; });
    withClose.resize(340, InspectorBar::kHeight);
    withClose.show();
    QMenu *menu = withClose.buildMenu();
    QStringList names;
    for (QAction *action : menu->actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    // Computer is open and holds the last tab, so the menu lists the two devices left over, then a
    // separator and the hide command.
    EXPECT_EQ(names, (QStringList{"simulator", "android", "-", "hideInspector"}));
    EXPECT_EQ(menu->actions().back()->shortcut().toString(), "Alt+0");
    menu->actions().front()->trigger();
    EXPECT_EQ(bar.panels.toggled, std::vector{P::simulator});
    menu->actions().back()->trigger();
    EXPECT_TRUE(hidden);
    delete menu;

    // Too narrow for any tab: every panel is in the menu, the open one checked and disabled.
    ShownBar narrow(P::session, 80);
    EXPECT_TRUE(narrow.bar->fit().buttons.empty());
    QMenu *withOpen = narrow.bar->buildMenu();
    QAction *open = withOpen->actions().front();
    EXPECT_EQ(open->objectName(), "session");
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(open->isChecked());
    EXPECT_TRUE(withOpen->actions().at(1)->isEnabled());
    delete withOpen;
}

TEST(InspectorTabs, TheNewlyOpenTabFillsInAndThePreviousOneEmpties) {
    Panels panels;
    panels.open = P::session;
    {
        // This bar is gone before the next is built; only the static lastOpen, now session, links
        // the two. At 400 seven tabs fit, so session and history both have a button.
        InspectorBar first(panels.items(), {});
        first.resize(400, InspectorBar::kHeight);
        first.show();
    }
    panels.open = P::history;
    InspectorBar second(panels.items(), {});
    second.resize(400, InspectorBar::kHeight);
    second.show();
    InspectorTabButton *history = second.tabFor(P::history), *session = second.tabFor(P::session);
    ASSERT_TRUE(history && session);
    // Read straight after show(), before the fade has had time to end.
    EXPECT_LT(history->fill(), 1.0) << "fading in";
    EXPECT_GT(session->fill(), 0.0) << "fading out";
    EXPECT_TRUE(testing_support::waitUntil([&] { return history->fill() == 1.0 && session->fill() == 0.0; }, 2000));
    // Built again for the same panel, nothing moves.
    InspectorBar third(panels.items(), {});
    third.resize(400, InspectorBar::kHeight);
    third.show();
    ASSERT_TRUE(third.tabFor(P::history) && third.tabFor(P::session));
    EXPECT_EQ(third.tabFor(P::history)->fill(), 1.0);
    EXPECT_EQ(third.tabFor(P::session)->fill(), 0.0);
}

TEST(InspectorFrame, ShowsTheBarAndItsScopeOnlyFromFourPanels) {
    AppTheme::install(AppTheme::light());
    Panels panels;
    panels.open = P::history;
    auto *child = new QWidget;
    // The frame becomes the child's parent and deletes it, so the test must not.
    InspectorFrame tabbed(panels.items(), child, [] {});
    EXPECT_NE(tabbed.bar(), nullptr);
    EXPECT_TRUE(InspectorScope::of(child));
    EXPECT_EQ(panelHeaderHeight(child), 44);

    std::vector<PanelItem> three = panels.items();
    // Three is the most the frame takes without a bar. The panel is then outside a scope, and its
    // header keeps the height passed in, 48, rather than 44.
    three.resize(3);
    auto *alone = new QWidget;
    InspectorFrame plain(three, alone, [] {});
    EXPECT_EQ(plain.bar(), nullptr);
    EXPECT_FALSE(InspectorScope::of(alone));
    EXPECT_EQ(panelHeaderHeight(alone, 48), 48);
}

}  // namespace
}  // namespace pelto
