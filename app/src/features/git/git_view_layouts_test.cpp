/*
 * Checks that the layout controllers fall back to defaults for stored values they can't read, and
 * that what they write can be loaded at a later start. The first test runs a table of stored files
 * through all three controllers; the second changes values through the setters, then reads the
 * same file with a new store.
 */
#include "features/git/git_view_layouts.h"

#include "shared/storage/preferences_test_support.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

class GitViewLayouts : public preferences_testing::PreferencesFileTest {};

TEST_F(GitViewLayouts, LoadsOnlyWhatItCanReadAndKeepsTheValidFields) {
    using H = GitHistoryLayout;
    struct Case {
        const char *stored;
        DiffLayout diff;
        GitFileListLayout files;
        GitHistoryLayout history;
    };
    // The history value is a JSON text inside a JSON string, hence the escaped inner quotes. In
    // the last two rows -5, 1, "300" and the zeros are dropped field by field, while 200 survives
    // beside two of them.
    const Case cases[] = {
        {R"({})", DiffLayout::unified, GitFileListLayout::list, H{}},
        {R"({"diff_layout.v1": "split", "git_file_list_layout.v1": "tree",
             "git_history_layout.v1": "{\"sidebarWidth\": 240, \"detailsFraction\": 0.4, \"filesWidth\": 300.5}"})",
         DiffLayout::split, GitFileListLayout::tree, H{240, 0.4, 300.5}},
        {R"({"diff_layout.v1": "Split", "git_file_list_layout.v1": "grid", "git_history_layout.v1": "[240, 0.4]"})",
         DiffLayout::unified, GitFileListLayout::list, H{}},
        {R"({"diff_layout.v1": 1, "git_history_layout.v1": "not json"})", DiffLayout::unified, GitFileListLayout::list,
         H{}},
        {R"({"git_history_layout.v1": "{\"sidebarWidth\": -5, \"detailsFraction\": 1, \"filesWidth\": \"300\"}"})",
         DiffLayout::unified, GitFileListLayout::list, H{}},
        {R"({"git_history_layout.v1": "{\"sidebarWidth\": 200, \"detailsFraction\": 0, \"filesWidth\": 0}"})",
         DiffLayout::unified, GitFileListLayout::list, H{200, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // One store feeds all three controllers, so a bad value under one key must not disturb the
        // others.
        const std::shared_ptr<Preferences> preferences = storeHolding(c.stored);
        EXPECT_EQ(DiffLayoutController(preferences).state(), c.diff);
        EXPECT_EQ(GitFileListLayoutController(preferences).state(), c.files);
        EXPECT_EQ(GitHistoryLayoutController(preferences).state(), c.history);
    }
}

TEST_F(GitViewLayouts, PublishesAtOnceAndStoresForTheNextStart) {
    const std::shared_ptr<Preferences> preferences = storeHolding("{}");
    DiffLayoutController diff(preferences);
    GitHistoryLayoutController history(preferences);
    int changes = 0;
    QObject::connect(&diff, &PreferenceController::changed, [&] { ++changes; });
    runTask(diff.setLayout(DiffLayout::split));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(storedAtNextStart("diff_layout.v1"), Json("split"));

    // A width set before any other starts from the default layout; fields keep their order.
    runTask(history.setFilesWidth(320));
    runTask(history.setSidebarWidth(180));
    // Expects a JSON string, not an object. The sidebar comes first though it was set last, since
    // toJson adds the fields in a fixed order, and whole doubles print as 180.0.
    EXPECT_EQ(storedAtNextStart("git_history_layout.v1"), Json(R"({"sidebarWidth":180.0,"filesWidth":320.0})"));
    // A new store on the same file takes the loading path; the fraction, which was not set, stays
    // none.
    EXPECT_EQ(GitHistoryLayoutController(std::make_shared<Preferences>(file())).state(),
              (GitHistoryLayout{180, std::nullopt, 320}));
}

}  // namespace
}  // namespace pelto
