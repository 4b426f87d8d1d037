// The sidebar as the user meets it, over a real conversation store and chat controller, with the
// loopback server as the model: long project sections, the message search's timing, a chat found
// only in its stored messages, dragging pinned chats, Escape in the search field, and how often a
// streamed reply rebuilds the list.
#include "features/chat/ui/sidebar/conversation_sidebar.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/sidebar/sidebar_chat_list.h"
#include "features/chat/ui/sidebar/sidebar_headers.h"
#include "features/chat/ui/sidebar/sidebar_search_field.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;
using testing_support::waitUntil;

// A sidebar over the scope's controller, docked at 272 px.
struct LiveSidebar {
    // Members are built in declaration order, so the sidebar, which takes the controller and both
    // preference controllers, has to stay the last field.
    explicit LiveSidebar(ChatScope &scope)
        : chats(scope.start()), grouping(scope.preferences), sort(scope.preferences),
          sidebar(chats, grouping, sort, ConversationSidebar::Form::docked) {
        // The height leaves room for a long list, because clickRow and drag send viewport
        // coordinates without scrolling first.
        sidebar.resize(272, 1400);
        sidebar.show();
        // Keyboard focus only lands in an active window, and the Escape test checks hasFocus().
        QApplication::setActiveWindow(&sidebar);
    }

    SidebarChatList &list() { return *sidebar.chatList(); }
    // Flattens the list's rows into strings so that one comparison covers order, sections and
    // buttons: a chat is its id, a section "#" and its title, and a cut section ends in "+more" or
    // "-less". Pin zones and the archived header both read "[other]".
    QStringList rows() {
        QStringList shown;
        const SidebarList &content = list().content();
        for (const SidebarRow &row : content.rows) {
            if (row.kind == SidebarRowKind::chat)
                shown << row.chat->id;
            else if (row.kind == SidebarRowKind::showMore)
                shown << (row.expanded ? "-less" : "+more");
            else if (row.kind == SidebarRowKind::section)
                shown << "#" + content.sections[size_t(row.section)].title;
            else
                shown << "[other]";
        }
        return shown;
    }
    // A failed indexOf passes -1, for which rowRect is empty, so the assertion stops the click. It
    // returns from this helper only; the test itself goes on.
    void clickRow(int row, QPoint offset = {}) {
        const QRect rect = list().rowRect(row);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rect.center() + offset);
    }
    // Sends a separate press and release for each character, so the field changes once per letter,
    // as with real typing.
    void type(const QString &text) { QTest::keyClicks(sidebar.searchField()->field(), text); }
    // Builds the event by hand so that buttons() reports the left button as held, which the list's
    // drag branch asks for. Without an earlier press on a chat the same event is a plain hover.
    void move(QPoint to) {
        QMouseEvent event(QEvent::MouseMove, to, list().viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &event);
    }
    // Presses on one row, moves in steps to `to` and lets go there.
    void drag(int fromRow, QPoint to) {
        // The centre is read before the press, while the row is still at its resting place.
        const QPoint start = list().rowRect(fromRow).center();
        QTest::mousePress(list().viewport(), Qt::LeftButton, {}, start);
        // From y 100 to y 180 the moves land on 110, 120 and so on up to 180: the early ones pass
        // the drag distance, and the last is exactly at `to`.
        for (int step = 1; step <= 8; ++step)
            move(start + (to - start) * step / 8);
        QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, to);
    }

    // A reference to the controller the scope starts, so a test declares its ChatScope before its
    // LiveSidebar and the sidebar is destroyed first.
    ChatController &chats;
    SidebarGroupingController grouping;
    SidebarSortController sort;
    ConversationSidebar sidebar;
};

// The age decides the expected order: the fewer hours ago, the higher the chat and its section
// stand.
Conversation chatIn(ChatScope &scope, const QString &id, const QString &folder, int hoursAgo) {
    Conversation chat = scope.chatOf(id, std::chrono::hours(hoursAgo));
    chat.workingDirectory = folder;
    return chat;
}

// Six chats are listed whole while seven are cut to five, so this pair of sections sits on both
// sides of the limit.
TEST(ConversationSidebar, CutsLongProjectSectionsButNeverTheSelectedChat) {
    ChatScope scope;
    std::vector<Conversation> seeded;
    for (int i = 1; i <= 6; ++i)
        seeded.push_back(chatIn(scope, QStringLiteral("a%1").arg(i), scope.project + "/six", i));
    // Ages of 11 to 17 hours keep this whole section below the other, whose chats are 1 to 6 hours
    // old.
    for (int i = 1; i <= 7; ++i)
        seeded.push_back(chatIn(scope, QStringLiteral("b%1").arg(i), scope.project + "/seven", 10 + i));
    scope.seed(seeded);
    LiveSidebar live(scope);
    EXPECT_EQ(live.rows(), (QStringList{"#six", "a1", "a2", "a3", "a4", "a5", "a6", "#seven", "b1", "b2", "b3", "b4",
                                        "b5", "+more"}));

    // The later mid(7) skips the first section, which is one header and six chats, and leaves the
    // section under test.
    live.clickRow(live.rows().indexOf("+more"));
    EXPECT_EQ(live.rows().mid(7), (QStringList{"#seven", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "-less"}));
    live.clickRow(live.rows().indexOf("-less"));
    EXPECT_EQ(live.rows().last(), "+more");

    // b6 is hidden again at this point, so selecting it has to open the section. No "-less" row
    // appears, since folding would hide the selected chat.
    live.chats.select(QStringLiteral("b6"));
    EXPECT_EQ(live.rows().mid(7), (QStringList{"#seven", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}))
        << "the selected 6th chat shows the whole section";

    // A click on a chat opens it and says where the user went.
    QSignalSpy navigated(&live.sidebar, &ConversationSidebar::navigated);
    // The spy was made after select(), so it counts the click alone.
    live.clickRow(live.rows().indexOf("a3"));
    EXPECT_EQ(live.chats.state().selectedId, QStringLiteral("a3"));
    EXPECT_EQ(navigated.count(), 1);
}

// Drives the model button of a project header through hover, tooltip and click, then takes the
// menu callbacks away and clicks the same spot again.
TEST(ConversationSidebar, AProjectHeaderOpensTheProjectsModelMenuBelowItsButton) {
    ChatScope scope;
    scope.seed({chatIn(scope, "a", scope.project + "/app", 1)});
    LiveSidebar live(scope);
    QStringList asked;
    live.sidebar.setProjectModelMenu(
        [&asked](QMenu &menu, const QString &folder) {
            asked << folder;
            menu.addAction("Automatic");
            menu.addAction("Claude Sonnet");
        },
        [](const QString &folder) { return "Project model: Automatic for " + folder.section('/', -1); });
    const int row = live.rows().indexOf("#app");
    ASSERT_GE(row, 0);
    const QRect rect = live.list().rowRect(row);
    // A header with the same flags that projectHeaderFor sets for an unpinned project, so that its
    // geometry gives the place where the list looks for the button.
    SidebarProjectHeader header;
    header.newChat = true;
    header.modelButton = true;
    const QRect button = header.modelButtonRect(rect);
    live.move(button.center());

    // The help event is sent directly instead of waiting for the pointer to rest; the list picks
    // the text from the event's position.
    QHelpEvent help(QEvent::ToolTip, button.center(), live.list().viewport()->mapToGlobal(button.center()));
    QApplication::sendEvent(live.list().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Project model: Automatic for app");
    QToolTip::hideText();

    QTest::mouseClick(live.list().viewport(), Qt::LeftButton, {}, button.center());
    // The list is the menu's parent, which is why a search among its children finds it.
    QMenu *menu = live.list().findChild<QMenu *>();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_EQ(asked, QStringList{scope.project + "/app"});
    EXPECT_EQ(menu->actions().size(), 2);
    // QRect's bottom is the last row of pixels inside the button, so 1 reaches the edge below it
    // and 4 is the gap to the menu.
    EXPECT_EQ(menu->y(), live.list().viewport()->mapToGlobal(button.bottomLeft()).y() + 1 + 4);
    EXPECT_EQ(live.chats.state().selectedId, std::nullopt) << "the click opened the menu, not the section";
    menu->close();

    // Without a menu to fill, a project header offers no model button.
    live.sidebar.setProjectModelMenu({}, {});
    // The closed menu deletes itself through a deferred event. Without handling it here, findChild
    // below could still return the old menu.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(live.list().viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(live.list().findChild<QMenu *>(), nullptr);
}

// Pins down that the open menu is remembered by its section's key and not by a row number, which
// goes stale as soon as rows are inserted above.
TEST(ConversationSidebar, TheOpenModelMenuStaysWithItsSectionWhenTheListChangesUnderIt) {
    ChatScope scope;
    scope.seed({chatIn(scope, "a", scope.project + "/app", 1), chatIn(scope, "b", scope.project + "/lib", 2)});
    LiveSidebar live(scope);
    live.sidebar.setProjectModelMenu([](QMenu &menu, const QString &) { menu.addAction("Automatic"); },
                                     [](const QString &) { return QString("Project model"); });
    ASSERT_EQ(live.rows(), (QStringList{"#app", "a", "#lib", "b"}));
    // Row 2 is the "#lib" header, the second section.
    const QRect rect = live.list().rowRect(2);
    SidebarProjectHeader header;
    header.newChat = true;
    header.modelButton = true;
    QTest::mouseClick(live.list().viewport(), Qt::LeftButton, {}, header.modelButtonRect(rect).center());
    QMenu *menu = live.list().findChild<QMenu *>();
    ASSERT_TRUE(menu && menu->isVisible());

    // A chat of another project arrives while the menu shows, and its section comes first.
    live.chats.importConversation(chatIn(scope, "n", scope.project + "/new", 0));
    // The two new rows push "#lib" from row 2 to row 4, and "#app" now stands in row 2.
    ASSERT_EQ(live.rows(), (QStringList{"#new", "n", "#app", "a", "#lib", "b"}));
    // Asks for the header just as painting does, looking the row up afresh on each call.
    const auto menuOpenAt = [&](int row) {
        return live.list().projectHeaderFor(live.list().content().rows[size_t(row)]).modelMenuOpen;
    };
    EXPECT_TRUE(menuOpenAt(4)) << "the section whose button opened the menu";
    EXPECT_FALSE(menuOpenAt(0));
    EXPECT_FALSE(menuOpenAt(2)) << "the row the menu was opened from now holds another section";
    // Closing emits aboutToHide, whose handler forgets the section.
    menu->close();
    EXPECT_FALSE(menuOpenAt(4));
}

// Follows one query through the typing delay, the search of stored messages and its snippet, then
// changes the query in the middle of a second search.
TEST(ConversationSidebar, SearchesMessagesOnceAfterTypingStopsAndDropsStaleResults) {
    ChatScope scope;
    Conversation plain = chatIn(scope, "plain", scope.project, 1);
    Conversation stored = chatIn(scope, "stored", scope.project, 2);
    stored.messages.push_back(ChatMessage(ChatRole::user, "Where is the needle in this haystack?"));
    Conversation other = chatIn(scope, "other", scope.project, 3);
    other.messages.push_back(ChatMessage(ChatRole::user, "A beta release"));
    scope.seed({plain, stored, other});
    LiveSidebar live(scope);
    // With the messages still unloaded, a hit on this chat can only come from searching the store.
    ASSERT_FALSE(live.chats.state().conversation("stored")->messagesLoaded);

    live.type("nee");
    // The two waits add up to more than 150 ms since the first keys but leave only about 100 ms
    // since the last, so a count of 0 shows that each key restarts the delay.
    QTest::qWait(100);
    live.type("dl");
    QTest::qWait(100);
    EXPECT_EQ(live.sidebar.messageSearchCount(), 0) << "no search while the keys come faster than 150 ms";
    live.type("e");
    EXPECT_EQ(live.rows(), QStringList{}) << "the stored message is not in memory: nothing is listed yet";
    ASSERT_TRUE(waitUntil([&] { return live.rows().contains("stored"); }));
    EXPECT_EQ(live.sidebar.messageSearchCount(), 1);
    const SidebarRow &row = live.list().content().rows[size_t(live.rows().indexOf("stored"))];
    const std::optional<SearchSnippet> snippet = live.list().itemFor(row).snippet;
    ASSERT_TRUE(snippet);
    // The snippet's end is exclusive, so end - start is the length of the match.
    EXPECT_EQ(snippet->text.mid(snippet->start, snippet->end - snippet->start), "needle");
    // Twice the typing delay, enough for a repeated search to show up in the count.
    QTest::qWait(300);
    EXPECT_EQ(live.sidebar.messageSearchCount(), 1);

    // A key pressed while the search for "needle x" runs: its answer is dropped, and the chat the
    // last search found leaves the list until the new query's search returns.
    QSignalSpy finished(&live.sidebar, &ConversationSidebar::messageSearchFinished);
    // Typing from inside the started signal makes sure the query changes while that search is
    // under way, with no dependence on timing.
    QObject::connect(&live.sidebar, &ConversationSidebar::messageSearchStarted, &live.sidebar,
                     [&](const QString &query) {
                         if (query == "needle x")
                             live.type("y");
                     });
    live.type(" x");
    EXPECT_EQ(live.rows(), QStringList{});
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    // The flag tells whether the answer was taken: false for the overtaken query, true for the one
    // still in the field.
    EXPECT_EQ(finished.at(0), (QVariantList{"needle x", false}));
    EXPECT_EQ(finished.at(1), (QVariantList{"needle xy", true}));
    // The hits carry the query they belong to even when there are none, as here, where no message
    // contains "needle xy".
    EXPECT_EQ(live.sidebar.viewState().hitsQuery, "needle xy");
    EXPECT_EQ(live.rows(), QStringList{});
}

TEST(ConversationSidebar, EscapeClearsTheSearchThenLeavesTheField) {
    ChatScope scope;
    scope.seed({chatIn(scope, "one", scope.project, 1)});
    LiveSidebar live(scope);
    QLineEdit *field = live.sidebar.searchField()->field();
    field->setFocus();
    // Focus may arrive only after the event loop has run, so it is waited for and not assumed.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    live.type("zzz");
    EXPECT_EQ(live.rows(), QStringList{});
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(live.rows(), (QStringList{"#project", "one"}));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
}

TEST(ConversationSidebar, DraggingAPinnedChatReordersAndARefusedDropChangesNothing) {
    ChatScope scope;
    std::vector<Conversation> seeded;
    // Age and pin order agree at first. Once p0 is dragged to the end it is still the newest, so
    // its new place can only come from pinOrder.
    for (int i = 0; i < 3; ++i) {
        Conversation chat = chatIn(scope, QStringLiteral("p%1").arg(i), scope.project, i);
        chat.pinned = true;
        chat.pinOrder = i;
        seeded.push_back(chat);
    }
    seeded.push_back(chatIn(scope, "loose", scope.project, 5));
    scope.seed(seeded);
    LiveSidebar live(scope);
    ASSERT_EQ(live.rows(), (QStringList{"#Pinned", "p0", "p1", "p2", "#project", "loose"}));

    // A chat neither pinned nor archived onto its own section's header: refused.
    live.drag(live.rows().indexOf("loose"), live.list().rowRect(live.rows().indexOf("#project")).center());
    // A refused target leaves the drop without a row, so finishDrag ends the drag and reports no
    // drop.
    EXPECT_EQ(live.rows(), (QStringList{"#Pinned", "p0", "p1", "p2", "#project", "loose"}));
    EXPECT_FALSE(live.chats.state().conversation("loose")->pinned);
    EXPECT_FALSE(live.list().isDragging());

    // Onto the lower half of the last pinned chat: it becomes the last.
    const QRect last = live.list().rowRect(live.rows().indexOf("p2"));
    // Three quarters down the row puts the dragged card's middle below the row's middle, which
    // dropTargetAt reads as "after".
    live.drag(live.rows().indexOf("p0"), QPoint(last.center().x(), last.top() + last.height() * 3 / 4));
    EXPECT_EQ(live.rows(), (QStringList{"#Pinned", "p1", "p2", "p0", "#project", "loose"}));
    EXPECT_EQ(live.chats.state().conversation("p0")->pinOrder, 2);

    // A pinned chat onto a chat that is not pinned: it is unpinned.
    live.drag(live.rows().indexOf("p1"), live.list().rowRect(live.rows().indexOf("loose")).center());
    EXPECT_FALSE(live.chats.state().conversation("p1")->pinned);
    // Only the pinned section is compared; where p1 lands among the unpinned chats is left open.
    EXPECT_EQ(live.rows().mid(0, 3), (QStringList{"#Pinned", "p2", "p0"}));
}

TEST(ConversationSidebar, AStreamedReplyRebuildsOnlyWhenSomethingListedChanges) {
    ChatScope scope;
    scope.seed({chatIn(scope, "idle", scope.project, 3)});
    // The reply is one start, 50 text pieces and an end, so rebuilding per piece would far exceed
    // the upper bound checked below.
    QList<QByteArray> pieces{testing_support::anthropicStart(), testing_support::anthropicTextStart()};
    for (int i = 0; i < 50; ++i)
        pieces << testing_support::anthropicTextDelta(QStringLiteral("word%1 ").arg(i));
    pieces << testing_support::eventOf({{"type", "content_block_stop"}, {"index", 0}})
           << testing_support::anthropicEnd("end_turn");
    scope.server.enqueue(testing_support::ScriptedResponse::sse(pieces, 20));  // 50 chunks a second
    LiveSidebar live(scope);
    int changes = 0;
    QObject::connect(&live.chats, &ChatController::changed, [&] { ++changes; });
    // Taken after construction, so the builds that first fill the list are not counted.
    const int before = live.sidebar.rebuildCount();

    QCoro::Task<void> sending = live.chats.send(QStringLiteral("Write fifty words."));
    runTask(std::move(sending));
    const int rebuilds = live.sidebar.rebuildCount() - before;
    RecordProperty("stateChanges", changes);
    RecordProperty("rebuilds", rebuilds);
    // Without this lower bound the limit on rebuilds would also hold for a reply that hardly
    // changed the state.
    EXPECT_GE(changes, 20) << "the chunks changed the state many times";
    EXPECT_GE(rebuilds, 2) << "the new chat and its end show";
    EXPECT_LE(rebuilds, 8) << "chunks alone rebuild nothing; " << changes << " changes";
}

}  // namespace
}  // namespace pelto
