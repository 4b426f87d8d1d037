/*
 * Checks how sidebar chats are compared, sorted, put into date or project sections, and reordered
 * when pinned. Two small builders make the chats: one takes an update time and an optional title,
 * the other a folder and a pinned flag, and tests that need more cast away the const and set
 * further fields. Creation time has no field of its own here: it is carried in the id as
 * microseconds since the epoch, so tests choose it by choosing the id. Clocks are passed in as
 * fixed values, and the daylight-saving tests also fix the local zone, so results do not depend on
 * when or where they run.
 */
#include "features/chat/ui/sidebar/conversation_grouping.h"

#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

#include "testing/local_time_zone.h"

namespace pelto {
namespace {

using testing_support::LocalTimeZone;

// An empty title falls back to the id. Tests that care about creation time pass a number of
// microseconds as the id, hence the many "* 1000" on millisecond values below.
ConversationPtr chat(const QString &id, const QDateTime &updated, const QString &title = {}) {
    auto made = std::make_shared<Conversation>();
    made->id = id;
    made->title = title.isEmpty() ? id : title;
    made->updatedAt = updated;
    return made;
}

// The update time is the same for every chat made here, so an expected order can come just from
// folders, pins, titles or the input order, not from dates.
ConversationPtr chatIn(const QString &id, std::optional<QString> folder, bool pinned = false) {
    auto made = std::make_shared<Conversation>();
    made->id = id;
    made->title = id;
    made->updatedAt = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    made->workingDirectory = std::move(folder);
    made->pinned = pinned;
    return made;
}

// Reduces a list to its ids, so a failed comparison prints readable strings instead of pointers.
QStringList idsOf(const std::vector<ConversationPtr> &chats) {
    QStringList ids;
    for (const ConversationPtr &c : chats)
        ids << c->id;
    return ids;
}

TEST(CompareTitles, FollowsNaturalOrder) {
    // Twenty nines are one less than a 1 with twenty zeros. Both exceed 64 bits, so a comparison
    // that parses the digits into an integer would fail, and a plain text comparison would put the
    // 1 first.
    const QString nines(20, u'9');
    const QString bigOne = QStringLiteral("1") + QString(20, u'0');
    // Forty digits that differ just in the last one: a comparison through floating point would
    // lose that difference and call the two equal.
    const QString forty = QString(40, u'7');
    const QString fortyPlus = QString(39, u'7') + QStringLiteral("8");
    struct Case {
        QString a, b;
    };
    // In each case a comes first.
    const Case cases[] = {
        {"Chat 2", "Chat 10"},
        {"a", "a1"},
        {"9a", "10"},
        {"1", "x"},
        {"Abc", "abc"},
        {"007", "7"},
        {" b", "b"},
        {"Build " + nines, "Build " + bigOne},
        {"run " + forty, "run " + fortyPlus},
        {"v" + QString(40, u'0') + "2", "v10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.a + " < " + c.b).toStdString());
        // Both directions are checked because a sort needs a consistent order: if a comes before
        // b, then b must come after a. The "007" and "7" pair shows that equal values with
        // different spelling still do not compare as equal.
        EXPECT_LT(compareTitles(c.a, c.b), 0);
        EXPECT_GT(compareTitles(c.b, c.a), 0);
    }
    EXPECT_EQ(compareTitles("Same 12", "Same 12"), 0);
}

// Two chats share the update time base, which exposes whether the sort is stable. By title the
// order is Alpha, Chat 1, chat 2, Chat 10: case does not split the names and 2 comes before 10.
TEST(SortConversations, OrdersByEachSortWithStableTies) {
    const QDateTime base(QDate(2026, 5, 10), QTime(12, 0));
    // Ids name creation times: c2 was made first, c3 last.
    const QString early = QString::number(QDateTime(QDate(2025, 1, 1), QTime(9, 0)).toMSecsSinceEpoch() * 1000);
    const QString late = QString::number(QDateTime(QDate(2026, 1, 1), QTime(9, 0)).toMSecsSinceEpoch() * 1000);
    const std::vector<ConversationPtr> chats = {
        chat("not-a-number", base.addDays(-3), "Chat 10"), chat(early, base, "chat 2"),
        chat(late, base.addDays(-5), "Chat 1"), chat("5", base, "Alpha"),  // before 2001: created when updated
    };
    EXPECT_EQ(idsOf(sortConversations(chats, SidebarSort::updated)), (QStringList{early, "5", "not-a-number", late}))
        << "equal update times keep their input order";
    EXPECT_EQ(idsOf(sortConversations(chats, SidebarSort::created)), (QStringList{"5", "not-a-number", late, early}))
        << "ids that name no time after 2001 count as made when updated";
    EXPECT_EQ(idsOf(sortConversations(chats, SidebarSort::title)), (QStringList{"5", late, early, "not-a-number"}));
    EXPECT_EQ(chats.front()->id, "not-a-number") << "the input is left as it was";
}

TEST(GroupConversations, CountsCalendarDays) {
    // Half past midnight is chosen so that elapsed hours and calendar days disagree: 23:50
    // yesterday is just 40 minutes back, yet it must land in yesterday.
    const QDateTime now(QDate(2026, 5, 20), QTime(0, 30));
    const QDate today = now.date();
    struct Case {
        const char *what;
        QDateTime updated;
        ConversationGroup group;
    };
    // Pins both edges of each range: 7 days back is still in previous7Days and 8 is not, 30 is
    // still in previous30Days and 31 is older. A time in the future counts as today.
    const Case cases[] = {
        {"0 days", now.addSecs(-10 * 60), ConversationGroup::today},
        {"00:10 today", QDateTime(today, QTime(0, 10)), ConversationGroup::today},
        {"23:50 yesterday", QDateTime(today.addDays(-1), QTime(23, 50)), ConversationGroup::yesterday},
        {"future", now.addDays(3), ConversationGroup::today},
        {"1 day", now.addDays(-1), ConversationGroup::yesterday},
        {"7 days", now.addDays(-7), ConversationGroup::previous7Days},
        {"8 days", now.addDays(-8), ConversationGroup::previous30Days},
        {"30 days", now.addDays(-30), ConversationGroup::previous30Days},
        {"31 days", now.addDays(-31), ConversationGroup::older},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dateGroupOf(*chat("x", c.updated), today, SidebarSort::updated), c.group);
    }
}

TEST(GroupConversations, UsesCreationTimeUnderTheCreatedSortAndPutsPinnedFirst) {
    const QDateTime now(QDate(2026, 5, 20), QTime(15, 0));
    const QString longAgo = QString::number(now.addDays(-90).toMSecsSinceEpoch() * 1000);
    const QString lastWeek = QString::number(now.addDays(-3).toMSecsSinceEpoch() * 1000);
    // The builder hands out a pointer to const, but the object itself was made non-const, so
    // writing through the cast pointer is allowed.
    auto pinnedOld = std::const_pointer_cast<Conversation>(chat("p", now.addDays(-400)));
    pinnedOld->pinned = true;
    const std::vector<ConversationPtr> chats = {chat(longAgo, now), chat(lastWeek, now.addSecs(-60)), pinnedOld};

    // By update time both unpinned chats fall on today, so together with the pinned one there are
    // two sections. The pinned chat was updated 400 days ago and still comes first.
    const auto byUpdate = groupConversations(chats, now, SidebarSort::updated);
    ASSERT_EQ(byUpdate.size(), 2u);
    EXPECT_EQ(byUpdate[0].first, ConversationGroup::pinned);
    EXPECT_EQ(byUpdate[1].first, ConversationGroup::today);

    // The same chats under the created sort are 3 and 90 days old and move to previous7Days and
    // older. They are sorted before grouping, as the grouping test expects its input in display
    // order.
    const auto sorted = sortConversations(chats, SidebarSort::created);
    const auto byCreation = groupConversations(sorted, now, SidebarSort::created);
    ASSERT_EQ(byCreation.size(), 3u);
    EXPECT_EQ(byCreation[0].first, ConversationGroup::pinned);
    EXPECT_EQ(byCreation[1].first, ConversationGroup::previous7Days);
    EXPECT_EQ(byCreation[2].first, ConversationGroup::older);
    EXPECT_EQ(byCreation[2].second.front()->id, longAgo);

    EXPECT_TRUE(groupConversations({chat("a", now)}, now, SidebarSort::updated).front().first ==
                ConversationGroup::today)
        << "no empty pinned section";
}

// Berlin moves its clocks forward on 29 March 2026: that local day is 23 hours long, so counting
// hours from midnight would call a chat of that day "today" just after the next midnight.
TEST(GroupConversations, IgnoresDaylightSavingChanges) {
    // Must be set up before the dates below are made, since they are meant as Berlin local times.
    const LocalTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 30), QTime(0, 30));
    // From 00:10 on the 29th to 00:30 on the 30th just 23 hours and 20 minutes pass, less than a
    // full day, but the calendar date has changed once.
    EXPECT_EQ(dateGroupOf(*chat("x", QDateTime(QDate(2026, 3, 29), QTime(0, 10))), now.date(), SidebarSort::updated),
              ConversationGroup::yesterday);
    EXPECT_EQ(dateGroupOf(*chat("x", QDateTime(QDate(2026, 3, 23), QTime(0, 10))), now.date(), SidebarSort::updated),
              ConversationGroup::previous7Days);
    // A UTC time is read on its own calendar day: 23:30 UTC on the 28th is the 29th in Berlin, but
    // the record says the 28th.
    const QDateTime utc(QDate(2026, 3, 28), QTime(23, 30), Qt::UTC);
    // Read as the 28th, the chat is two days back and in previous7Days. Converted to Berlin time
    // first, it would be one day back and in yesterday.
    EXPECT_EQ(dateGroupOf(*chat("x", utc), now.date(), SidebarSort::updated), ConversationGroup::previous7Days);
}

// Creation times are placed against the local midnights that start each section; one just before
// and one at each midnight, across a 23-hour day, land where their own local dates put them.
TEST(GroupConversations, PlacesCreationTimesByTheirLocalDay) {
    const LocalTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2026, 3, 30), QTime(0, 30));
    std::vector<ConversationPtr> chats;
    // These offsets are the days at which a section starts or ends, so the times around their
    // midnights are the ones most easily placed wrongly. Seven days with three times each give 21
    // chats.
    for (const int back : {0, 1, 2, 7, 8, 30, 31}) {
        const qint64 midnight = now.date().addDays(-back).startOfDay().toMSecsSinceEpoch();
        for (const qint64 at : {midnight - 1, midnight, midnight + 3'600'000})
            chats.push_back(chat(QString::number(at * 1000), now));
    }
    // Every chat has now as its update time, so if the creation time were ignored they would all
    // end up in today and the checks below would fail.
    const auto sections = groupConversations(chats, now, SidebarSort::created);
    std::size_t placed = 0;
    for (const auto &[group, members] : sections)
        for (const ConversationPtr &member : members) {
            SCOPED_TRACE(member->createdAt().toString(Qt::ISODateWithMs).toStdString());
            // Grouping a whole list and placing a single chat must agree. The expected section is
            // computed chat by chat with dateGroupOf, the function the tests above check against
            // fixed answers.
            EXPECT_EQ(group, dateGroupOf(*member, now.date(), SidebarSort::created));
            ++placed;
        }
    // Catches chats that were dropped or listed twice, which the loop above would not notice by
    // itself.
    EXPECT_EQ(placed, chats.size());
    EXPECT_EQ(sections.size(), 5u) << "every section but the pinned one has chats";
}

TEST(GroupConversationsByProject, KeysFoldersExactlyAndListsChatsWithoutAProjectLast) {
    const QString root = QStringLiteral("/home/u/Documents/Pelto");
    // The chat works in a temporary folder but its worktree names /work/app as the repository, and
    // that is the section it must join.
    auto worktreeChat = std::const_pointer_cast<Conversation>(chatIn("w", "/tmp/worktrees/app-fix"));
    worktreeChat->worktree = ChatWorktree{"/work/app", "/tmp/worktrees/app-fix", "fix", std::nullopt};
    const std::vector<ConversationPtr> chats = {
        chatIn("1", "/work/app"),
        chatIn("2", root + "/12345"),
        chatIn("3", "/work/app/"),
        chatIn("4", std::nullopt),
        worktreeChat,
        chatIn("5", "/work/site", true),
        chatIn("6", "/work/site"),
    };
    // The root marks folders made for single chats: /home/u/Documents/Pelto/12345 lies below it,
    // so chat 2 counts as having no project. Folder text is compared as it stands, so /work/app
    // and /work/app/ stay apart.
    const auto sections = groupConversationsByProject(chats, SidebarSort::updated, root);
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[0].first, (ProjectGroup{true, std::nullopt}));
    EXPECT_EQ(idsOf(sections[0].second), QStringList{"5"});
    EXPECT_EQ(sections[1].first, (ProjectGroup{false, QStringLiteral("/work/app")}));
    EXPECT_EQ(idsOf(sections[1].second), (QStringList{"1", "w"})) << "a worktree chat sits under its repository";
    EXPECT_EQ(sections[2].first, (ProjectGroup{false, QStringLiteral("/work/app/")}));
    EXPECT_EQ(sections[3].first, (ProjectGroup{false, QStringLiteral("/work/site")}));
    EXPECT_EQ(sections[4].first, (ProjectGroup{false, std::nullopt}));
    EXPECT_EQ(idsOf(sections[4].second), (QStringList{"2", "4"})) << "chat folders and no folder share a section";
}

TEST(GroupConversationsByProject, OrdersProjectsByNameUnderTheTitleSort) {
    const std::vector<ConversationPtr> chats = {
        chatIn("a", "/x/app10"), chatIn("b", "/y/app2"),  chatIn("c", std::nullopt),
        chatIn("d", "/x/app2"),  chatIn("e", "/b/Tools"),
    };
    QStringList folders;
    for (const auto &section : groupConversationsByProject(chats, SidebarSort::title, std::nullopt))
        folders << section.first.folder.value_or("(none)");
    // The last part of the path decides, in natural order: app2, app10, Tools. The two app2
    // folders tie and are ordered by full path, since /y/app2 came first in the input.
    EXPECT_EQ(folders, (QStringList{"/x/app2", "/y/app2", "/x/app10", "/b/Tools", "(none)"}));
    folders.clear();
    for (const auto &section : groupConversationsByProject(chats, SidebarSort::updated, std::nullopt))
        folders << section.first.folder.value_or("(none)");
    EXPECT_EQ(folders, (QStringList{"/x/app10", "/y/app2", "/x/app2", "/b/Tools", "(none)"})) << "first seen";
}

// Chats without a position come first, in input order, then the others by rising position. Equal
// positions, here a and d at 2, keep their input order too.
TEST(OrderPinned, PutsJustPinnedChatsFirstThenByPosition) {
    auto pinnedAt = [](const QString &id, std::optional<qint64> order) {
        auto made = std::const_pointer_cast<Conversation>(chatIn(id, std::nullopt, true));
        made->pinOrder = order;
        return ConversationPtr(made);
    };
    const auto ordered = orderPinned({pinnedAt("a", 2), pinnedAt("b", std::nullopt), pinnedAt("c", 0), pinnedAt("d", 2),
                                      pinnedAt("e", std::nullopt)});
    EXPECT_EQ(idsOf(ordered), (QStringList{"b", "e", "c", "a", "d"}));
}

TEST(PinnedOrderAfterDrop, MovesAndClamps) {
    const QStringList order{"a", "b", "c", "d"};
    struct Case {
        const char *chat;
        qsizetype slot;
        QStringList result;
    };
    // The slot is a gap in the list as it was before the chat is taken out. Moving a to slot 3
    // means the gap before d, and gives b, c, a, d. A chat not yet in the list is inserted, and
    // slots outside the list are clamped to its ends.
    const Case cases[] = {
        {"c", 0, {"c", "a", "b", "d"}},  {"a", 3, {"b", "c", "a", "d"}},      {"b", 3, {"a", "c", "b", "d"}},
        {"b", 0, {"b", "a", "c", "d"}},  {"e", 2, {"a", "b", "e", "c", "d"}}, {"a", 99, {"b", "c", "d", "a"}},
        {"d", 4, {"a", "b", "c", "d"}},  {"c", 4, {"a", "b", "d", "c"}},      {"e", -3, {"e", "a", "b", "c", "d"}},
        {"a", -1, {"a", "b", "c", "d"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.chat) + " to " + std::to_string(c.slot));
        EXPECT_EQ(pinnedOrderAfterDrop(order, c.chat, c.slot), c.result);
    }
    EXPECT_EQ(order, (QStringList{"a", "b", "c", "d"}));
}

TEST(FolderName, TakesTheLastName) {
    // A trailing slash is ignored and backslashes separate names as well. A path of nothing but
    // slashes has no last name and is returned unchanged.
    const std::pair<QString, QString> cases[] = {
        {"/work/app", "app"},       {"/work/app/", "app"}, {"/", "/"}, {"//", "//"}, {"", ""},
        {"C:\\code\\site", "site"}, {"app", "app"},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(folderName(path), name) << path.toStdString();
}

}  // namespace
}  // namespace pelto
