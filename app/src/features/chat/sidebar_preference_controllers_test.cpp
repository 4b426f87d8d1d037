/*
 * Tests the grouping, sort and section controllers against a preferences file: what they read from
 * good and bad stored values, what they write, and what remains when a write fails. Stored values
 * are compared through storedAtNextStart, while the published state is read from the controllers
 * themselves.
 */
#include "features/chat/session_sections_controller.h"
#include "features/chat/sidebar_grouping_controller.h"
#include "features/chat/sidebar_sort_controller.h"

#include "shared/storage/preferences_test_support.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

class SidebarPreferences : public preferences_testing::PreferencesFileTest {};

TEST_F(SidebarPreferences, ReadsOnlyExactNamesAndListsSkippingUnknownSections) {
    using S = SessionSection;
    struct Case {
        const char *stored;
        SidebarGrouping grouping;
        SidebarSort sort;
        std::vector<SessionSection> folded;
    };
    const Case cases[] = {
        {R"({})", SidebarGrouping::project, SidebarSort::updated, {S::context, S::usage, S::connectors}},
        {R"({"sidebar_grouping.v1": "date", "sidebar_sort.v1": "title", "session_sections_collapsed.v1": ["tasks"]})",
         SidebarGrouping::date,
         SidebarSort::title,
         {S::tasks}},
        {R"({"sidebar_grouping.v1": "Project", "sidebar_sort.v1": "name", "session_sections_collapsed.v1": []})",
         SidebarGrouping::project,
         SidebarSort::updated,
         {}},
        {R"({"sidebar_grouping.v1": "Date", "sidebar_sort.v1": "Created",
             "session_sections_collapsed.v1": ["agents", "gone", "todos", 3, "agents"]})",
         SidebarGrouping::project,
         SidebarSort::updated,
         {S::agents, S::todos}},
        {R"({"sidebar_grouping.v1": 1, "sidebar_sort.v1": ["created"]})",
         SidebarGrouping::project,
         SidebarSort::updated,
         {S::context, S::usage, S::connectors}},
    };
    for (const Case &c : cases) {
        // Names the stored text in a failure, as the cases share the same checks.
        SCOPED_TRACE(c.stored);
        const std::shared_ptr<Preferences> preferences = storeHolding(c.stored);
        EXPECT_EQ(SidebarGroupingController(preferences).state(), c.grouping);
        EXPECT_EQ(SidebarSortController(preferences).state(), c.sort);
        EXPECT_EQ(SessionSectionsController(preferences).state(), c.folded);
    }
}

TEST_F(SidebarPreferences, ChangesArePublishedFirstAndStoredAsNames) {
    const std::shared_ptr<Preferences> preferences = storeHolding("{}");
    SidebarGroupingController grouping(preferences);
    SidebarSortController sort(preferences);
    SessionSectionsController sections(preferences);
    std::optional<SidebarGrouping> seen;
    // Reads the state inside the signal, so the test also proves that it was updated before
    // listeners ran.
    QObject::connect(&grouping, &PreferenceController::changed, [&] { seen = grouping.state(); });

    // The task is held back from runTask so that the check can come before waiting for the write.
    auto write = grouping.setGrouping(SidebarGrouping::date);
    EXPECT_EQ(seen, SidebarGrouping::date) << "published before the write";
    runTask(std::move(write));
    runTask(sort.setSort(SidebarSort::created));
    runTask(sections.toggle(SessionSection::todos));
    EXPECT_EQ(storedAtNextStart("sidebar_grouping.v1"), Json("date"));
    EXPECT_EQ(storedAtNextStart("sidebar_sort.v1"), Json("created"));
    EXPECT_EQ(storedAtNextStart("session_sections_collapsed.v1"),
              Json::array({"context", "usage", "connectors", "todos"}));

    runTask(sections.toggle(SessionSection::usage));
    EXPECT_EQ(storedAtNextStart("session_sections_collapsed.v1"), Json::array({"context", "connectors", "todos"}));
    runTask(sections.setAll(true));
    // The three folded sections stay in front and the rest follow in enumeration order. Usage,
    // opened just before, comes back after changes and not in its old place.
    EXPECT_EQ(storedAtNextStart("session_sections_collapsed.v1"),
              Json::array(
                  {"context", "connectors", "todos", "environment", "changes", "usage", "servers", "tasks", "agents"}));
    runTask(sections.setAll(false));
    EXPECT_EQ(storedAtNextStart("session_sections_collapsed.v1"), Json::array());
    // A fresh Preferences on the same file stands for the next start.
    EXPECT_TRUE(SessionSectionsController(std::make_shared<Preferences>(file())).state().empty())
        << "an empty list opens every section at the next start";
}

// Without a preferences object the write throws, and the new sort must still be the controller's
// state.
TEST_F(SidebarPreferences, AFailedWriteKeepsThePublishedValue) {
    SidebarSortController sort(nullptr);
    EXPECT_ANY_THROW(runTask(sort.setSort(SidebarSort::title)));
    EXPECT_EQ(sort.state(), SidebarSort::title);
}

}  // namespace
}  // namespace pelto
