// Picking several chats in the sidebar and acting on them, over a real chat controller and store:
// clicks with Ctrl and Shift in the docked column and in the drawer, the list's keys, the selection
// bar, archiving with its undo, and every drop of a dragged chat.
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/sidebar/conversation_sidebar.h"
#include "features/chat/ui/sidebar/sidebar_chat_list.h"
#include "shared/widgets/toast.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;
using testing_support::waitUntil;

// Drives a real sidebar widget over a real chat controller and checks what the user would notice:
// which chats are selected, which one is open, what the signals asked for and which toast shows.
// The tests seed a ChatScope first and build the Sidebar fixture second, because the fixture's
// constructor starts the controller. Actions then go in as mouse and key events, as direct calls
// or as signals of the list, and results are read back from the sidebar and from the controller's
// state. Tests that loop over a table build a new scope and fixture for each entry, so no
// selection or order carries over.
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

struct Sidebar {
    Sidebar(ChatScope &scope, ConversationSidebar::Form form)
        : chats(scope.start()), grouping(scope.preferences), sort(scope.preferences),
          sidebar(chats, grouping, sort, form) {
        // A click goes to a point in the viewport and click() never scrolls, so the height has to
        // leave room for the rows a test clicks.
        sidebar.resize(272, 1000);
        // The sidebar must be shown, since a child such as the selection bar reports isVisible()
        // as true only when its parents are visible too.
        sidebar.show();
        QApplication::setActiveWindow(&sidebar);
    }

    SidebarChatList &list() { return *sidebar.chatList(); }
    // The row is looked up on each click because an earlier step may have moved it. A negative row
    // means the list does not show the chat; the ASSERT then leaves only this helper, so the
    // calling test goes on with the failure recorded.
    void click(const QString &chatId, Qt::KeyboardModifiers modifiers = {}) {
        const int row = list().rowOfChat(chatId);
        ASSERT_GE(row, 0) << chatId.toStdString();
        QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, list().rowRect(row).center());
    }
    // A QSet iterates in no fixed order, so the ids are sorted to make them comparable with a
    // literal list.
    QStringList checked() {
        QStringList ids(sidebar.checked().begin(), sidebar.checked().end());
        ids.sort();
        return ids;
    }
    ConversationPtr chat(const QString &id) { return chats.state().conversation(id); }

    // The declaration order matters: the sidebar is built from the three members above it, and as
    // the last member it is destroyed first. The controller is only referenced here, so the
    // ChatScope must outlive the fixture.
    ChatController &chats;
    SidebarGroupingController grouping;
    SidebarSortController sort;
    ConversationSidebar sidebar;
};

// Four chats of one project, a newest; a is open.
void seedFour(ChatScope &scope) {
    // The ages rise with the letters, so the rows run a, b, c, d from the top. The Shift ranges
    // expected by the tests count on that order.
    scope.seed({scope.chatOf("a", std::chrono::hours(1)), scope.chatOf("b", std::chrono::hours(2)),
                scope.chatOf("c", std::chrono::hours(3)), scope.chatOf("d", std::chrono::hours(4))});
}

TEST(SidebarSelection, ClicksWithCtrlAndShiftBuildTheSelection) {
    struct Step {
        const char *chat;
        Qt::KeyboardModifiers modifiers;
    };
    // `checked` lists the expected selection in sorted order, and `open` is the chat that should
    // be open after the last step.
    struct Case {
        const char *name;
        ConversationSidebar::Form form;
        std::vector<Step> steps;
        QStringList checked;
        const char *open;
    };
    const auto docked = ConversationSidebar::Form::docked;
    const auto drawer = ConversationSidebar::Form::drawer;
    // Two cases traced from a being open: Ctrl on d selects a and d and makes d the anchor. Shift
    // on b then replaces that with the range from d up to b, giving b, c, d, while Ctrl+Shift on c
    // adds c to d and keeps a, giving a, c, d.
    const std::vector<Case> cases = {
        {"ctrl on a second chat takes the open one too", docked, {{"b", kCtrl}}, {"a", "b"}, "a"},
        {"ctrl on the open chat takes it alone", docked, {{"a", kCtrl}}, {"a"}, "a"},
        {"a plain click opens", docked, {{"c", {}}}, {}, "c"},
        {"shift ranges from the open chat", docked, {{"c", kShift}}, {"a", "b", "c"}, "a"},
        {"shift ranges from the chat opened last", docked, {{"b", {}}, {"d", kShift}}, {"b", "c", "d"}, "b"},
        {"shift replaces the selection", docked, {{"d", kCtrl}, {"b", kShift}}, {"b", "c", "d"}, "a"},
        {"ctrl+shift adds the range", docked, {{"d", kCtrl}, {"c", kCtrl | kShift}}, {"a", "c", "d"}, "a"},
        {"ctrl+shift from the anchor", docked, {{"b", kCtrl}, {"d", kCtrl | kShift}}, {"a", "b", "c", "d"}, "a"},
        {"ctrl toggles off", docked, {{"b", kCtrl}, {"b", kCtrl}}, {"a"}, "a"},
        {"docked: a plain click empties and opens", docked, {{"b", kCtrl}, {"c", {}}}, {}, "c"},
        {"drawer: a plain click toggles while selecting", drawer, {{"b", kCtrl}, {"c", {}}}, {"a", "b", "c"}, "a"},
        {"drawer: a plain click opens while nothing is selected", drawer, {{"c", {}}}, {}, "c"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ChatScope scope;
        seedFour(scope);
        Sidebar view(scope, test.form);
        // Gives each case its open chat, which the first Ctrl click takes along and a first Shift
        // click ranges from.
        view.chats.select(QStringLiteral("a"));
        for (const Step &step : test.steps)
            view.click(QString::fromLatin1(step.chat), step.modifiers);
        EXPECT_EQ(view.checked(), test.checked);
        EXPECT_EQ(view.chats.state().selectedId, QString::fromLatin1(test.open));
        EXPECT_EQ(view.sidebar.selectionBar()->isVisible(), !test.checked.isEmpty());
    }
}

TEST(SidebarSelection, TheListsKeysActOnTheSelectionOnly) {
    ChatScope scope;
    seedFour(scope);
    Sidebar view(scope, ConversationSidebar::Form::docked);
    view.chats.select(QStringLiteral("a"));
    QSignalSpy deleting(&view.sidebar, &ConversationSidebar::deleteCheckedRequested);
    view.list().setFocus();
    // With an empty selection Delete and Backspace must not emit a request, not even one with an
    // empty list.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Delete, Qt::Key_Backspace})
        QTest::keyClick(&view.list(), key);
    EXPECT_EQ(deleting.count(), 0) << "nothing selected, nothing asked";

    QTest::keyClick(&view.list(), Qt::Key_A, kCtrl);
    EXPECT_EQ(view.checked(), (QStringList{"a", "b", "c", "d"}));
    QTest::keyClick(&view.list(), Qt::Key_Backspace);
    ASSERT_EQ(deleting.count(), 1);
    // The list is compared unsorted, so the signal has to carry the ids in this order, which here
    // is also the order of the rows.
    EXPECT_EQ(deleting.front()[0].toStringList(), (QStringList{"a", "b", "c", "d"}));
    QTest::keyClick(&view.list(), Qt::Key_Escape);
    EXPECT_TRUE(view.checked().isEmpty());
    EXPECT_FALSE(view.sidebar.selectionBar()->isVisible());

    // The open chat a joins the selection with b, which is why a is what remains once b is
    // unchecked.
    view.click("b", kCtrl);
    view.sidebar.uncheck({"b"});
    EXPECT_EQ(view.checked(), QStringList{"a"});
}

TEST(SidebarSelection, ALongPressTogglesTheChat) {
    ChatScope scope;
    seedFour(scope);
    Sidebar view(scope, ConversationSidebar::Form::drawer);
    // The point is computed once, so the press and the release land on the same spot even if the
    // rows move when the selection appears.
    const QPoint at = view.list().rowRect(view.list().rowOfChat("c")).center();
    QTest::mousePress(view.list().viewport(), Qt::LeftButton, {}, at);
    // The button stays down while this waits, since the selection has to come from holding it and
    // not from the release.
    ASSERT_TRUE(waitUntil([&] { return !view.checked().isEmpty(); }, 2000));
    QTest::mouseRelease(view.list().viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view.checked(), QStringList{"c"});
    EXPECT_NE(view.chats.state().selectedId, QStringLiteral("c")) << "the release after a long press opens nothing";
}

TEST(SidebarSelection, ArchivingShowsAnUndoThatCtrlZRuns) {
    ChatScope scope;
    seedFour(scope);
    Sidebar view(scope, ConversationSidebar::Form::docked);
    view.chats.select(QStringLiteral("a"));
    view.click("b", kCtrl);
    // This passes a reference to the sidebar's own selection, the very set that is empty after the
    // call. setArchived must therefore finish with the ids, or copy them, before it clears the
    // selection.
    view.sidebar.setArchived(view.sidebar.checked(), true);
    EXPECT_TRUE(view.chat("a")->archived && view.chat("b")->archived);
    EXPECT_TRUE(view.checked().isEmpty());
    EXPECT_EQ(view.chats.state().selectedId, QStringLiteral("c")) << "the newest chat left takes the open place";
    ASSERT_TRUE(currentToast(&view.sidebar));
    EXPECT_TRUE(undoFromToast());
    EXPECT_FALSE(view.chat("a")->archived || view.chat("b")->archived);
    // The undo brings back more than the archived flags: a was open before, so it takes the open
    // place back from c.
    EXPECT_EQ(view.chats.state().selectedId, QStringLiteral("a"));

    view.sidebar.setArchived({"c"}, true);
    QApplication::processEvents();
    ASSERT_TRUE(undoFromToast());
    view.sidebar.setArchived({"c"}, true);
    QTest::qWait(350);
    // The toast of the last archiving is remembered by its address, so a new toast put up by the
    // unarchiving below would show as a different pointer.
    const QWidget *toast = currentToast(&view.sidebar);
    view.sidebar.setArchived({"c"}, false);
    EXPECT_FALSE(view.chat("c")->archived);
    EXPECT_EQ(currentToast(&view.sidebar), toast) << "unarchiving shows no toast of its own";
}

TEST(SidebarSelection, TheMenuOfASelectionActsOnAllOfIt) {
    ChatScope scope;
    Conversation archived = scope.chatOf("z", std::chrono::hours(5));
    archived.archived = true;
    scope.seed({scope.chatOf("a", std::chrono::hours(1)), scope.chatOf("b", std::chrono::hours(2)),
                scope.chatOf("c", std::chrono::hours(3)), archived});
    Sidebar view(scope, ConversationSidebar::Form::docked);
    view.chats.select(QStringLiteral("a"));
    // Filling the menu can change the selection as a side effect, so each call counts as a step of
    // the test and not just as a query.
    auto menuTexts = [&](const QString &chatId) {
        QMenu menu;
        view.list().fillChatMenu(menu, view.chat(chatId));
        QStringList texts;
        for (QAction *action : menu.actions())
            if (!action->isSeparator())
                texts << action->text();
        return texts;
    };
    view.click("b", kCtrl);
    EXPECT_TRUE(menuTexts("b").contains(QStringLiteral("Archive 2 chats")));
    EXPECT_TRUE(menuTexts("b").contains(QStringLiteral("Clear selection")));
    EXPECT_EQ(view.checked(), (QStringList{"a", "b"}));
    // The returned texts are dropped on purpose: what matters is that asking for the menu of c,
    // which is not selected, clears a and b.
    menuTexts("c");
    EXPECT_TRUE(view.checked().isEmpty()) << "a menu outside the selection acts on its chat alone";

    // All archived: the selection menu offers to bring them back.
    view.chats.setArchived({"b"}, true);
    // Emitting the list's signal toggles a chat without needing a row to press on. Unlike a Ctrl
    // click it does not take the open chat a along, so the selection holds archived chats only.
    emit view.list().chatLongPressed("b");
    emit view.list().chatLongPressed("z");
    EXPECT_EQ(view.checked(), (QStringList{"b", "z"}));
    EXPECT_TRUE(menuTexts("z").contains(QStringLiteral("Unarchive 2 chats")));
}

// Every cell of the drop table: each kind of dragged chat onto each kind of place.
TEST(SidebarDrops, EveryKindOfChatOnEveryKindOfPlace) {
    enum class Kind { plain, pinned, archived };
    enum class Place { pinHeader, pinnedUpper, pinnedLower, plainRow, otherHeader, archivedHeader, archivedRow };
    // `pinOrder` names the chats that are pinned and not archived, from first to last. The two
    // flags are independent: a pinned chat dropped on the archive stays pinned, yet leaves this
    // order, so only p1 and p2 are listed.
    struct Cell {
        Kind kind;
        Place place;
        bool accepted;
        bool pinned;    // afterwards
        bool archived;  // afterwards
        QStringList pinOrder;
    };
    // Pinned: p1, p2 (and the dragged chat when it is pinned, first). Plain: n. Archived: x.
    const std::vector<Cell> table = {
        {Kind::plain, Place::pinHeader, true, true, false, {"m", "p1", "p2"}},
        {Kind::plain, Place::pinnedUpper, true, true, false, {"p1", "m", "p2"}},
        {Kind::plain, Place::pinnedLower, true, true, false, {"p1", "p2", "m"}},
        {Kind::plain, Place::plainRow, false, false, false, {"p1", "p2"}},
        {Kind::plain, Place::otherHeader, false, false, false, {"p1", "p2"}},
        {Kind::plain, Place::archivedHeader, true, false, true, {"p1", "p2"}},
        {Kind::plain, Place::archivedRow, true, false, true, {"p1", "p2"}},
        {Kind::pinned, Place::pinHeader, true, true, false, {"m", "p1", "p2"}},
        {Kind::pinned, Place::pinnedUpper, true, true, false, {"p1", "m", "p2"}},
        {Kind::pinned, Place::pinnedLower, true, true, false, {"p1", "p2", "m"}},
        {Kind::pinned, Place::plainRow, true, false, false, {"p1", "p2"}},
        {Kind::pinned, Place::otherHeader, true, false, false, {"p1", "p2"}},
        {Kind::pinned, Place::archivedHeader, true, true, true, {"p1", "p2"}},
        {Kind::pinned, Place::archivedRow, true, true, true, {"p1", "p2"}},
        {Kind::archived, Place::pinHeader, true, true, false, {"m", "p1", "p2"}},
        {Kind::archived, Place::pinnedUpper, true, true, false, {"p1", "m", "p2"}},
        {Kind::archived, Place::pinnedLower, true, true, false, {"p1", "p2", "m"}},
        {Kind::archived, Place::plainRow, true, false, false, {"p1", "p2"}},
        {Kind::archived, Place::otherHeader, true, false, false, {"p1", "p2"}},
        {Kind::archived, Place::archivedHeader, false, false, true, {"p1", "p2"}},
        {Kind::archived, Place::archivedRow, false, false, true, {"p1", "p2"}},
    };
    for (const Cell &cell : table) {
        // The numbers are positions in the enums counted from 0, so "kind 1 place 5" is a pinned
        // chat dropped on the archive's header.
        SCOPED_TRACE(testing::Message() << "kind " << int(cell.kind) << " place " << int(cell.place));
        ChatScope scope;
        Conversation moved = scope.chatOf("m", std::chrono::hours(1));
        moved.pinned = cell.kind == Kind::pinned;
        // Set for every kind, so even an unpinned m carries 0, ahead of p1 and p2. A drop below p2
        // must therefore give m a new place instead of reusing the old number.
        moved.pinOrder = 0;
        moved.archived = cell.kind == Kind::archived;
        Conversation p1 = scope.chatOf("p1", std::chrono::hours(2)), p2 = scope.chatOf("p2", std::chrono::hours(3));
        p1.pinned = p2.pinned = true;
        p1.pinOrder = 1;
        p2.pinOrder = 2;
        Conversation x = scope.chatOf("x", std::chrono::hours(4));
        x.archived = true;
        scope.seed({moved, p1, p2, scope.chatOf("n", std::chrono::hours(5)), x});
        Sidebar view(scope, ConversationSidebar::Form::docked);
        SidebarDropPlace place;
        switch (cell.place) {
        case Place::pinHeader:
            place.pinSection = true;
            break;
        case Place::pinnedUpper:
        case Place::pinnedLower:
            // Both halves aim at p2 and differ only in `before`: true puts m between p1 and p2,
            // false puts it last.
            place.target = view.chat("p2");
            place.before = cell.place == Place::pinnedUpper;
            break;
        case Place::plainRow:
            place.target = view.chat("n");
            break;
        // A place with no field set stands for a header that is neither the pinned section's nor
        // the archive's.
        case Place::otherHeader:
            break;
        case Place::archivedHeader:
            place.archive = true;
            break;
        case Place::archivedRow:
            // Only the target is set and `archive` stays unset, so the sidebar has to see from x
            // itself that this drop archives.
            place.target = view.chat("x");
            break;
        }
        EXPECT_EQ(view.sidebar.canDrop("m", place), cell.accepted);
        // Refused drops are not carried out, so for those cells the checks below confirm that m
        // still has the state it was seeded with.
        if (view.sidebar.canDrop("m", place))
            view.sidebar.dropChat("m", place);
        EXPECT_EQ(view.chat("m")->pinned, cell.pinned);
        EXPECT_EQ(view.chat("m")->archived, cell.archived);
        QStringList order;
        std::vector<ConversationPtr> pinned;
        for (const ConversationPtr &chat : view.chats.state().conversations)
            if (chat->pinned && !chat->archived)
                pinned.push_back(chat);
        std::sort(pinned.begin(), pinned.end(), [](const ConversationPtr &a, const ConversationPtr &b) {
            return a->pinOrder.value_or(0) < b->pinOrder.value_or(0);
        });
        for (const ConversationPtr &chat : pinned)
            order << chat->id;
        EXPECT_EQ(order, cell.pinOrder);
        if (cell.accepted && cell.archived && cell.kind != Kind::archived)
            EXPECT_TRUE(currentToast(&view.sidebar)) << "archiving by a drop offers its undo";
    }
}

TEST(SidebarDrops, AChatIsNeverDroppedOnItself) {
    ChatScope scope;
    Conversation pinned = scope.chatOf("p", std::chrono::hours(1));
    pinned.pinned = true;
    scope.seed({pinned});
    Sidebar view(scope, ConversationSidebar::Form::docked);
    SidebarDropPlace place;
    place.target = view.chat("p");
    EXPECT_FALSE(view.sidebar.canDrop("p", place));
    // The table accepts the pin header for every kind of chat, so the refusal here comes from the
    // unknown id alone.
    EXPECT_FALSE(view.sidebar.canDrop("gone", SidebarDropPlace{.pinSection = true}));
}

}  // namespace
}  // namespace pelto
