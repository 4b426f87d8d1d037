// The chat's top bar as the user meets it: controls that fold into "More" as the window narrows,
// the panel toggle that says what it will do, and a menu that reads the chat's usage and offers a
// summary only when one can be made.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "app/home/top_bar.h"
#include "features/chat/chat_state.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/menu_rows.h"
#include "testing/usage_replies.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::usageReply;

// Builds a state holding one conversation that is also the selected one. The conversation's id,
// selectedId and the generating id must be the same string, or the bar would be given a chat that
// is not selected or not busy.
std::shared_ptr<const ChatState> chatWith(std::vector<ChatMessage> messages, bool busy = false) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.title = QStringLiteral("Fix the clean build");
    for (ChatMessage &message : messages)
        chat.messages.push_back(std::move(message));
    auto state = std::make_shared<ChatState>();
    state->conversations.push_back(std::make_shared<const Conversation>(std::move(chat)));
    state->selectedId = QStringLiteral("1");
    // The result of with() is assigned back, which puts the id among the generating ones before
    // the state is handed out as const.
    if (busy)
        state->generatingIds = state->generatingIds.with(QStringLiteral("1"));
    return state;
}

// Two questions with their replies, so that there is an earlier round to summarize. The single
// question in the summary test below is the opposite case.
std::vector<ChatMessage> twoRounds() {
    return {ChatMessage(ChatRole::user, "Why does the build fail?"), usageReply(std::nullopt, TokenUsage{12000, 800}),
            ChatMessage(ChatRole::user, "Fix it then."), usageReply(std::nullopt, TokenUsage{14000, 1200})};
}

// The toggle callback keeps a reference to the vector, so the vector must outlive the item and
// every copy of it.
PanelItem panelItem(InspectorPanel panel, std::vector<QString> &toggled) {
    PanelItem item;
    item.id = panel;
    item.icon = inspectorPanelGlyph(panel);
    item.label = inspectorPanelLabel(panel);
    item.onToggle = [&toggled, panel] { toggled.push_back(inspectorPanelName(panel)); };
    return item;
}

// Holds a shown bar together with the inputs it was given and a record of what its callbacks did.
// The callbacks capture this, so a Bar must stay where it was built and not be copied or moved.
// The record is declared before the bar and is therefore destroyed after it.
struct Bar {
    std::vector<QString> toggled;
    int summarized = 0;
    TopBar bar;
    TopBarInputs inputs;

    Bar() {
        AppTheme::install(AppTheme::light());
        inputs.title = QStringLiteral("Fix the clean build");
        inputs.chat = chatWith(twoRounds());
        inputs.summarize = [this] { ++summarized; };
        inputs.newChat = [this] { toggled.push_back("new chat"); };
        inputs.toggleTerminal = [this] { toggled.push_back("terminal"); };
        inputs.toggleSession = [this] { toggled.push_back("session"); };
        inputs.toggleInspector = [this] { toggled.push_back("inspector"); };
        inputs.items = {panelItem(InspectorPanel::session, toggled), panelItem(InspectorPanel::history, toggled)};
        // The meter's own look is its screen's; here it only takes its place.
        inputs.contextMeter = [](QWidget *parent) {
            // The parent owns the meter. Its object name is what shows("meter") looks for.
            auto *meter = new QWidget(parent);
            meter->setObjectName("meter");
            meter->setFixedSize(36, 36);
            return meter;
        };
        // 900 px is far more than the 312 px these controls need, so each test starts with nothing
        // collapsed.
        bar.resize(900, TopBar::kHeight);
        bar.setInputs(inputs);
        bar.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // Tests change inputs first and then call this to hand the change to the bar.
    void update() { bar.setInputs(inputs); }
    // isHidden reads the widget's own hidden state, so an unshown ancestor does not matter. A
    // widget that does not exist counts as not shown.
    bool shows(const char *name) const {
        auto *widget = bar.findChild<QWidget *>(name);
        return widget && !widget->isHidden();
    }
    IconButton *button(const char *name) const { return bar.findChild<IconButton *>(name); }
    // The menu's entries as the user reads them: texts, "-" for a divider.
    std::vector<QString> menuEntries() {
        // The caller owns the menu that buildMenu returns. The texts are copied out before it is
        // deleted at the end of this method.
        std::unique_ptr<QMenu> menu(bar.buildMenu());
        std::vector<QString> entries;
        for (QAction *action : menu->actions())
            entries.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    }
};

TEST(TopBar, ControlsFoldIntoTheMenuStepByStepAsTheBarNarrows) {
    Bar bar;
    EXPECT_EQ(bar.bar.fit(), TopBarFit{});
    for (const char *name : {"meter", "terminalButton", "newChatButton", "panelButton", "moreButton"})
        EXPECT_TRUE(bar.shows(name)) << name;
    // With everything on the bar the menu still has the inspector's items, and these alone are why
    // the "More" button shows above.
    EXPECT_EQ(bar.menuEntries(), (std::vector<QString>{"Session", "History"}));

    // 112 for the edges and the title's room, 40 each for the meter, the terminal, the menu, "New
    // chat" and the panel toggle. Without git buttons or project actions here, the first steps free
    // nothing: the terminal and the closed inspector toggle move first, the meter next.
    const int full = 112 + 5 * 40;
    // 311 px is one short of 312. The third step takes two buttons off, and the menu's own 40 was
    // already counted, so 232 is needed and the collapse stops before the meter.
    bar.bar.resize(full - 1, TopBar::kHeight);
    EXPECT_TRUE(bar.bar.fit().terminalInMenu);
    EXPECT_TRUE(bar.bar.fit().panelInMenu);
    EXPECT_FALSE(bar.bar.fit().contextInMenu);
    EXPECT_FALSE(bar.shows("terminalButton"));
    EXPECT_FALSE(bar.shows("panelButton"));
    EXPECT_TRUE(bar.shows("meter"));
    EXPECT_EQ(bar.menuEntries(), (std::vector<QString>{"Terminal", "Show inspector", "Session", "History"}));

    // 312 - 80 - 1 = 231, one pixel short of the 232 left after the third step. The changed-files
    // step frees nothing here, so the fifth step has to move the meter.
    bar.bar.resize(full - 2 * 40 - 1, TopBar::kHeight);
    EXPECT_TRUE(bar.bar.fit().contextInMenu);
    EXPECT_FALSE(bar.shows("meter"));
    const std::vector<QString> entries = bar.menuEntries();
    // The usage line, the summary and a divider, then the four entries from before. The check must
    // stop the test on a mismatch because the lines below index into the list.
    ASSERT_EQ(entries.size(), 7u);
    // Only the ending is compared, which leaves the number's format out of this test.
    EXPECT_TRUE(entries[0].endsWith(" tokens")) << entries[0].toStdString();
    EXPECT_EQ(entries[1], "Summarize earlier messages");
    EXPECT_EQ(entries[2], "-");
    EXPECT_EQ((std::vector<QString>(entries.begin() + 3, entries.end())),
              (std::vector<QString>{"Terminal", "Show inspector", "Session", "History"}));
    // The title keeps the room that is left, from 12 px in.
    EXPECT_EQ(bar.bar.findChild<QWidget *>("chatTitle")->x(), 12);
}

TEST(TopBar, AnOpenInspectorsToggleStaysOnTheBarAndSaysItHides) {
    Bar bar;
    // This pointer is used across updates and resizes, so the test also relies on the bar changing
    // this button in place and not building a new one.
    IconButton *panel = bar.button("panelButton");
    EXPECT_EQ(panel->glyph(), AppIcons::panelLeft);
    EXPECT_TRUE(panel->toolTip().startsWith("Show inspector (")) << panel->toolTip().toStdString();
    EXPECT_FALSE(panel->isChecked());
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(bar.toggled.back(), "inspector");
    EXPECT_FALSE(panel->isChecked()) << "the button shows the page's state, not the click";

    // The page's state changes only here; the earlier click merely called the callback, which
    // records a name.
    bar.inputs.inspectorOpen = true;
    bar.update();
    EXPECT_TRUE(panel->isChecked());
    EXPECT_TRUE(panel->toolTip().startsWith("Hide inspector (")) << panel->toolTip().toStdString();
    // The same 311 px as in the test before, but with the inspector open the third step moves just
    // the terminal: 312 - 40 = 272, which fits.
    bar.bar.resize(112 + 5 * 40 - 1, TopBar::kHeight);
    EXPECT_TRUE(bar.shows("panelButton")) << "an open inspector's toggle moves only at the last step";
    EXPECT_FALSE(bar.shows("terminalButton"));
    // 100 px is less than the 112 for the edges and the title alone, so all six steps are applied.
    bar.bar.resize(100, TopBar::kHeight);
    EXPECT_FALSE(bar.shows("panelButton"));

    // In the menu its label says whether the inspector shows; it has no check mark.
    std::unique_ptr<QMenu> menu(bar.bar.buildMenu());
    for (QAction *action : menu->actions())
        if (action->text() == "Hide inspector") {
            // The entry's look lives in a row widget inside the action. The cast gives null if
            // that widget is of another class, which the next check catches.
            auto *row = qobject_cast<MenuRow *>(static_cast<QWidgetAction *>(action)->defaultWidget());
            ASSERT_NE(row, nullptr);
            EXPECT_FALSE(row->look().checked);
            EXPECT_TRUE(row->look().iconFlipped);
        }
}

TEST(TopBar, SummarizingIsOfferedOnlyWhenASummaryCanBeMade) {
    Bar bar;
    // The usage line and the summary are in the menu only once the meter has left the bar, so the
    // bar is made too narrow for it.
    bar.bar.resize(100, TopBar::kHeight);
    // Finds the entry by object name because its text differs between the cases. The result points
    // to the row's look, so it may be used only while the menu lives; null means there is no such
    // entry.
    const auto summarizeEntry = [](QMenu &menu) -> const MenuRowLook * {
        for (QAction *action : menu.actions())
            if (action->objectName() == "summarize")
                return &qobject_cast<MenuRow *>(static_cast<QWidgetAction *>(action)->defaultWidget())->look();
        return nullptr;
    };
    struct Case {
        const char *name;
        std::vector<ChatMessage> messages;
        bool busy, compacting;
        bool enabled;
        const char *label;
    };
    // The last case is given a summarize callback and is still expected to be disabled, so the
    // messages count as well as the callback.
    const Case cases[] = {
        {"two rounds", twoRounds(), false, false, true, "Summarize earlier messages"},
        {"a reply runs: the page gives no summarize", twoRounds(), true, false, false, "Summarize earlier messages"},
        {"summarizing now", twoRounds(), true, true, false, "Summarizing earlier messages…"},
        {"one question: nothing earlier",
         {ChatMessage(ChatRole::user, "Hi"), usageReply(std::nullopt, TokenUsage{10, 2})},
         false,
         false,
         false,
         "Summarize earlier messages"},
    };
    for (const Case &c : cases) {
        // The chat, the compacting flag and the callback are all set anew for each case, so
        // nothing carries over from the one before.
        bar.inputs.chat = chatWith(c.messages, c.busy);
        bar.inputs.compacting = c.compacting;
        if (c.busy)
            bar.inputs.summarize = {};
        else
            bar.inputs.summarize = [&bar] { ++bar.summarized; };
        bar.update();
        // Built after the update, and kept until the end of the round because entry points into
        // it.
        std::unique_ptr<QMenu> menu(bar.bar.buildMenu());
        const MenuRowLook *entry = summarizeEntry(*menu);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->choosable, c.enabled) << c.name;
        EXPECT_EQ(entry->title, c.label) << c.name;
        EXPECT_TRUE(entry->trailingText && !entry->trailingText->isEmpty())
            << c.name << ": the context size at the end";
    }
    // Without messages there is nothing to summarize and no usage: the menu holds the panels alone.
    bar.inputs.chat = chatWith({});
    // The bar is still 100 px wide, so the terminal and the panel toggle stay in the menu while
    // the usage line, the summary and their divider go.
    bar.update();
    EXPECT_EQ(bar.menuEntries(), (std::vector<QString>{"Terminal", "Show inspector", "Session", "History"}));
}

TEST(TopBar, TheMenuAnswersTheArrowKeysAndEnter) {
    Bar bar;
    bar.bar.resize(100, TopBar::kHeight);
    bar.bar.activateWindow();
    QTest::mouseClick(bar.button("moreButton"), Qt::LeftButton);
    QMenu *menu = nullptr;
    // The menu is looked up again on each try, since it may not exist yet right after the click.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        menu = bar.bar.findChild<QMenu *>("topBarMenu");
        return menu && menu->isVisible();
    }));
    EXPECT_TRUE(bar.button("moreButton")->isChecked());
    // The usage line is not a stop; the summary comes first, then the terminal.
    QTest::keyClick(menu, Qt::Key_Down);
    // The second key goes to the widget that took the focus after the first, or to the menu if
    // none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : menu, Qt::Key_Down);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !bar.toggled.empty(); }));
    // The whole record is compared, so a second callback would fail the test. Choosing the summary
    // would have raised summarized and left this empty.
    EXPECT_EQ(bar.toggled, (std::vector<QString>{"terminal"}));
    EXPECT_FALSE(bar.button("moreButton")->isChecked());
}

}  // namespace
}  // namespace pelto
