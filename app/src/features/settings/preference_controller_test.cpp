/*
 * Tests how the preference controllers load, publish and store their values, using a Preferences
 * store over a JSON file in the test environment. A test prepares the file, makes controllers over
 * it, changes them through runTask, then looks at state() or at the file through a second store.
 * Failures come from a path that can't be written and from having no store at all. Controllers
 * load in their constructors, so a file has to be written before its controller is made.
 */
#include "features/settings/language_controller.h"
#include "features/settings/switch_preference_controller.h"
#include "features/settings/theme_mode_controller.h"

#include "shared/core/file_system_error.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

class PreferenceControllers : public testing::Test {
protected:
    QString file() const { return environment_.dataDir() + QStringLiteral("/preferences.json"); }
    std::shared_ptr<Preferences> store() const { return std::make_shared<Preferences>(file()); }
    // The path given to writeFile is relative to the environment's root and must name the same
    // file as file(), or the store would open without the prepared JSON.
    std::shared_ptr<Preferences> storeHolding(const QByteArray &json) const {
        environment_.writeFile(QStringLiteral("data/preferences.json"), json);
        return store();
    }

    testing_support::TestEnvironment environment_;
};

TEST_F(PreferenceControllers, AFreshStoreGivesTheDefaults) {
    const std::shared_ptr<Preferences> preferences = store();
    EXPECT_EQ(LanguageController(preferences).state(), AppLanguage::system);
    EXPECT_EQ(ThemeModeController(preferences).state(), ThemeMode::system);
    // The two switches have opposite defaults, so a controller that ignored its own default would
    // fail one of these checks.
    EXPECT_TRUE(NotificationsController(preferences).state());
    EXPECT_FALSE(AdvancedSettingsController(preferences).state());
    // Without a store at all (no data folder) too.
    EXPECT_EQ(ThemeModeController(nullptr).state(), ThemeMode::system);
    EXPECT_TRUE(NotificationsController(nullptr).state());
}

TEST_F(PreferenceControllers, OnlyAnExactMemberNameLoads) {
    struct Case {
        const char *stored;
        AppLanguage language;
        ThemeMode theme;
    };
    // The second row differs from real names in its capitals alone. The third holds a number and
    // an array, which are turned down for their type before any name is compared.
    const Case cases[] = {
        {R"({"language.v1": "traditionalChinese", "theme_mode.v1": "dark"})", AppLanguage::traditionalChinese,
         ThemeMode::dark},
        {R"({"language.v1": "English", "theme_mode.v1": "Dark"})", AppLanguage::system, ThemeMode::system},
        {R"({"language.v1": 1, "theme_mode.v1": ["light"]})", AppLanguage::system, ThemeMode::system},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::shared_ptr<Preferences> preferences = storeHolding(c.stored);
        EXPECT_EQ(LanguageController(preferences).state(), c.language);
        EXPECT_EQ(ThemeModeController(preferences).state(), c.theme);
    }
    // Each wrong value would flip its switch if it were converted loosely: "false" would turn
    // notifications off and 1 would turn the advanced sections on. Both must stay at their
    // defaults.
    const std::shared_ptr<Preferences> notSwitches =
        storeHolding(R"({"notifications.v1": "false", "settings_show_advanced.v1": 1})");
    EXPECT_TRUE(NotificationsController(notSwitches).state());
    EXPECT_FALSE(AdvancedSettingsController(notSwitches).state());
}

TEST_F(PreferenceControllers, AChangeIsPublishedBeforeItIsStoredAndKeptForTheNextStart) {
    const std::shared_ptr<Preferences> preferences = store();
    LanguageController language(preferences);
    ThemeModeController theme(preferences);
    NotificationsController notifications(preferences);
    AdvancedSettingsController advanced(preferences);
    AppLanguage seen = AppLanguage::system;
    QObject::connect(&language, &LanguageController::changed, [&] { seen = language.state(); });

    // The task is held in a variable so that the next check runs between the signal and the wait
    // for the write.
    auto stored = language.setLanguage(AppLanguage::traditionalChinese);
    EXPECT_EQ(seen, AppLanguage::traditionalChinese) << "watchers follow before the write";
    runTask(std::move(stored));
    runTask(theme.setThemeMode(ThemeMode::dark));
    runTask(notifications.setEnabled(false));
    runTask(advanced.setShown(true));

    // A second store over the same file shows what reached the disk, not what the first store
    // holds in memory.
    Preferences restarted(file());
    EXPECT_EQ(restarted.value(QStringLiteral("language.v1")), Json("traditionalChinese"));
    EXPECT_EQ(restarted.value(QStringLiteral("theme_mode.v1")), Json("dark"));
    EXPECT_EQ(restarted.value(QStringLiteral("notifications.v1")), Json(false));
    EXPECT_EQ(restarted.value(QStringLiteral("settings_show_advanced.v1")), Json(true));
    // This switch is off by default, so true here must have come from the file.
    const auto again = std::make_shared<Preferences>(file());
    EXPECT_TRUE(AdvancedSettingsController(again).state());
}

TEST_F(PreferenceControllers, AWriteThatFailsIsReportedOnceAndTheValueStaysForTheRun) {
    // The store's folder is a file, so nothing can be written in it.
    environment_.writeFile(QStringLiteral("blocked"), "a file");
    auto preferences = std::make_shared<Preferences>(environment_.root() + QStringLiteral("/blocked/preferences.json"));
    ThemeModeController theme(preferences);
    QSignalSpy failed(&theme, &PreferenceController::saveFailed);
    EXPECT_THROW(runTask(theme.setThemeMode(ThemeMode::dark)), FileSystemError);
    // An assertion that ends the test, because the next line indexes the first recorded signal.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(failed[0][0].toString().isEmpty());
    EXPECT_EQ(theme.state(), ThemeMode::dark);

    ThemeModeController nowhere(nullptr);
    QSignalSpy nowhereFailed(&nowhere, &PreferenceController::saveFailed);
    // Without a store the change fails the same way, but the test doesn't pin the exception's
    // type. Light differs from the default, so the last check proves that the value was kept.
    EXPECT_ANY_THROW(runTask(nowhere.setThemeMode(ThemeMode::light)));
    EXPECT_EQ(nowhereFailed.size(), 1);
    EXPECT_EQ(nowhere.state(), ThemeMode::light);
}

}  // namespace
}  // namespace pelto
