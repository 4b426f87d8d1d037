/*
 * Checks the sidebar's rows as lists of short strings, so that a failure shows the whole layout at
 * once. Each test changes the state, view or options of a Fixture and builds the list again,
 * without any widgets. Chats are a given number of minutes old, which fixes their order. The last
 * test is apart from this: it compares snapshots to see which changes count as listed.
 */
#include "features/chat/ui/sidebar/sidebar_list.h"

#include "features/chat/ui/sidebar/listed_chat_state.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

// A fixed noon keeps the date groups stable: even the oldest chat here, 500 minutes back, dates
// from 03:40 on the same day.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 0));

// A larger age sorts lower in the updated order. The title "Chat " plus the id lets a search for
// "chat" match every chat made here.
std::shared_ptr<Conversation> chat(const QString &id, const QString &folder, int minutesAgo) {
    auto made = std::make_shared<Conversation>();
    made->id = id;
    made->title = "Chat " + id;
    made->updatedAt = kNow.addSecs(-60 * minutesAgo);
    made->workingDirectory = folder;
    return made;
}

// Rows as short text: "#title" for headers, the chat id, "+more"/"-less", "[archived]", "[pin]".
QStringList rowsOf(const SidebarList &list) {
    QStringList rows;
    for (const SidebarRow &row : list.rows) {
        switch (row.kind) {
        case SidebarRowKind::section:
            // Header rows have a valid section index. Rows of archived chats carry -1, but they
            // are written by their id and never get here.
            rows << "#" + list.sections[size_t(row.section)].title;
            break;
        case SidebarRowKind::chat:
            rows << row.chat->id;
            break;
        case SidebarRowKind::showMore:
            rows << (row.expanded ? "-less" : "+more");
            break;
        case SidebarRowKind::archivedHeader:
            rows << "[archived]";
            break;
        case SidebarRowKind::pinZone:
            rows << "[pin]";
            break;
        }
    }
    return rows;
}

// Each call of rows() builds from the current fields, so a test can change one setting after
// another. The options are positional: grouping, sort, time, docked, chat page shown and chat
// folders root.
struct Fixture {
    ChatState state;
    SidebarViewState view;
    SidebarListOptions options{SidebarGrouping::project, SidebarSort::updated, kNow, true, true, std::nullopt};

    QStringList rows() const { return rowsOf(buildSidebarList(state, view, options)); }
};

// Chat i is i minutes old, so the ids count up in shown order. They share one folder, whose name
// gives the header "#app".
Fixture projectOf(int chats) {
    Fixture f;
    for (int i = 1; i <= chats; ++i)
        f.state.conversations.push_back(chat(QString::number(i), "/work/app", i));
    return f;
}

TEST(SidebarList, CutsLongProjectSectionsUnlessTheSelectedChatIsBeyondTheCut) {
    EXPECT_EQ(projectOf(6).rows(), (QStringList{"#app", "1", "2", "3", "4", "5", "6"}));
    Fixture seven = projectOf(7);
    EXPECT_EQ(seven.rows(), (QStringList{"#app", "1", "2", "3", "4", "5", "+more"}));
    // The key must equal the group that the builder makes, not pinned and with the same folder, or
    // the section would stay cut.
    seven.view.expanded.push_back(ProjectGroup{false, "/work/app"});
    EXPECT_EQ(seven.rows(), (QStringList{"#app", "1", "2", "3", "4", "5", "6", "7", "-less"}));
    // Cleared so that the next result comes from the selection alone: "6" is at index 5, the first
    // place past the cut, and "5" at index 4 is the last one within it.
    seven.view.expanded.clear();
    seven.state.selectedId = "6";
    EXPECT_EQ(seven.rows(), (QStringList{"#app", "1", "2", "3", "4", "5", "6", "7"}));
    seven.state.selectedId = "5";
    EXPECT_EQ(seven.rows(), (QStringList{"#app", "1", "2", "3", "4", "5", "+more"}));
    seven.options.grouping = SidebarGrouping::date;
    EXPECT_EQ(seven.rows(), (QStringList{"#Today", "1", "2", "3", "4", "5", "6", "7"})) << "no cut by day";
}

TEST(SidebarList, SearchingListsMatchesOfCollapsedAndArchivedSectionsAndHidesCoordinators) {
    Fixture f = projectOf(8);
    auto archived = chat("old", "/work/app", 500);
    archived->archived = true;
    archived->title = "Chat old";
    auto coordinator = chat("boss", "/work/app", 0);
    // Being the newest, "boss" would lead the section if coordinators were listed, and its title
    // would match the search for "chat".
    coordinator->coordinator = true;
    f.state.conversations.push_back(archived);
    f.state.conversations.push_back(coordinator);
    // Collapsed for the whole test, and the archived chats are never opened either, so the rows
    // that appear later are due to the search.
    f.view.collapsed.push_back(ProjectGroup{false, "/work/app"});
    EXPECT_EQ(f.rows(), (QStringList{"#app", "[archived]"}));
    f.view.searchText = "  chat ";
    EXPECT_EQ(f.rows(), (QStringList{"#app", "1", "2", "3", "4", "5", "6", "7", "8", "[archived]", "old"}));
    // Only the archived title contains "old", so the project has no matches left and even its
    // header is gone.
    f.view.searchText = "OLD";
    const SidebarList list = buildSidebarList(f.state, f.view, f.options);
    EXPECT_EQ(rowsOf(list), (QStringList{"[archived]", "old"}));
    EXPECT_EQ(list.archived.size(), 1u);
    // The fixture is docked and nothing is checked, which leaves the search as the only thing that
    // turns dragging off.
    EXPECT_FALSE(list.dragOn) << "no dragging while searching";
}

TEST(SidebarList, MessageHitsCountOnlyForTheirOwnQueryAndTitleMatchesShowNoSnippet) {
    Fixture f = projectOf(3);
    f.view.searchText = "deploy";
    f.view.hitsQuery = "deploy";
    // The range is that of "deploy" in the text: it follows the seven characters of "how to " and
    // ends at 13.
    f.view.messageHits["2"] = SearchSnippet{"how to deploy", 7, 13};
    f.view.messageHits["3"] = SearchSnippet{"deploy it", 0, 6};
    // The state hands out chats as const, but chat() made them as plain objects, so casting const
    // away to change one is allowed. Chat 3 now matches by title as well as by hit, while chat 1
    // matches by neither.
    std::const_pointer_cast<Conversation>(f.state.conversations[2])->title = "Deploy notes";
    SidebarList list = buildSidebarList(f.state, f.view, f.options);
    EXPECT_EQ(rowsOf(list), (QStringList{"#app", "2", "3"}));
    EXPECT_EQ(sidebarSnippetOf(*f.state.conversations[1], list, f.view), f.view.messageHits["2"]);
    EXPECT_EQ(sidebarSnippetOf(*f.state.conversations[2], list, f.view), std::nullopt);

    f.view.searchText = "deploys";  // the search for the new text has not returned yet
    list = buildSidebarList(f.state, f.view, f.options);
    EXPECT_EQ(rowsOf(list), QStringList{}) << "hits of the previous query are not listed";
}

TEST(SidebarList, ShowsThePinZoneOnlyWhileDraggingWithNothingPinned) {
    Fixture f = projectOf(2);
    f.view.dragging = true;
    EXPECT_EQ(f.rows().front(), "[pin]");
    // Pins the second chat. Dragging stays on, so the zone disappears only because a pinned
    // section now exists.
    std::const_pointer_cast<Conversation>(f.state.conversations[1])->pinned = true;
    const SidebarList list = buildSidebarList(f.state, f.view, f.options);
    EXPECT_EQ(rowsOf(list), (QStringList{"#Pinned", "2", "#app", "1"}));
    EXPECT_EQ(list.pinnedIds, QStringList{"2"});
    // With the second chat replaced by an unpinned one, only the missing dock keeps the zone away.
    f.options.docked = false;
    f.state.conversations[1] = chat("2", "/work/app", 2);
    EXPECT_EQ(f.rows().front(), "#app") << "the drawer has no drag and drop";
}

TEST(SidebarList, PruningTheSelectionDropsDeletedChats) {
    Fixture f = projectOf(2);
    QSet<QString> checked{"1", "gone"};
    pruneChecked(checked, f.state);
    EXPECT_EQ(checked, QSet<QString>{"1"});
}

TEST(ListedChatState, DiffersOnlyWhenSomethingListedChanges) {
    ChatState before;
    auto running = chat("1", "/work/app", 0);
    before.conversations = {running, chat("2", "/work/app", 5)};
    before.generatingIds = ChatIds{"1"};
    ChatState after = before;

    // Works on a copy, because both states share the original and an edit in place would change
    // both sides. The comparison therefore has to look past the differing pointer as well as the
    // new message.
    auto streamed = std::make_shared<Conversation>(*running);
    streamed->messages.push_back(ChatMessage(ChatRole::model, "text that streamed in"));
    after.conversations[0] = streamed;
    EXPECT_TRUE(ListedChatState(before) == ListedChatState(after)) << "new message text alone";

    auto failed = std::make_shared<Conversation>(*streamed);
    failed->error = "The model stopped.";
    // Both idle states drop the generating id and differ only in the error, so nothing else can
    // make them unequal.
    ChatState idleFailed = after;
    idleFailed.generatingIds = {};
    idleFailed.conversations[0] = failed;
    ChatState idle = after;
    idle.generatingIds = {};
    EXPECT_FALSE(ListedChatState(idle) == ListedChatState(idleFailed)) << "the failure mark comes from the error";

    // Copied from the streamed chat, which leaves the title as the only difference.
    auto renamed = std::make_shared<Conversation>(*streamed);
    renamed->title = "Renamed";
    ChatState titled = after;
    titled.conversations[0] = renamed;
    EXPECT_FALSE(ListedChatState(after) == ListedChatState(titled));
}

}  // namespace
}  // namespace pelto
