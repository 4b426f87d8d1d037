/*
 * Runs the move on real folders under a test home: a plain move, a data folder already in place
 * and one chosen through PELTO_DATA_DIR. The tests set up files with the fixture's helpers, call
 * migrateLegacyAppData and compare what is then on disk.
 */
#include "shared/storage/legacy_app_data.h"

#include "shared/storage/app_data_folder.h"
#include "testing/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace pelto {
namespace {

// A home without PELTO_DATA_DIR, where the data folder is the one under XDG_DATA_HOME.
class LegacyAppData : public testing::Test {
protected:
    void SetUp() override {
        environment_.setVariable("PELTO_DATA_DIR", "");
        // The paths below hold just while the variable is unset or empty; any other value makes
        // legacyAppDataFolder return none.
        qunsetenv("PELTO_DATA_DIR");
    }
    QString share() const { return environment_.home() + QStringLiteral("/.local/share"); }
    // Both ids are spelt out, not taken from the constants, so changing a constant makes these
    // tests fail.
    QString legacy() const { return share() + QStringLiteral("/com.example.peltoApp"); }
    QString current() const { return share() + QStringLiteral("/com.velmarka.pelto"); }
    // Creates the parent folders too, so writing one file also brings the data folder into being.
    // A failed ASSERT leaves this helper but not the test that called it.
    void write(const QString &path, const QByteArray &content) const {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that cannot be opened reads as empty, so the tests write content that is not empty.
    QByteArray read(const QString &path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testing_support::TestEnvironment environment_;
};

TEST_F(LegacyAppData, TheEarlierFolderMovesIntoPlaceWithThePreferencesInside) {
    write(legacy() + QStringLiteral("/preferences.json"), R"({"language.v1":"traditionalChinese"})");
    write(legacy() + QStringLiteral("/scheduled_tasks.json"), "[]");
    EXPECT_EQ(legacyAppDataFolder(), legacy());
    EXPECT_EQ(migrateLegacyAppData(), legacy());
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_EQ(read(current() + QStringLiteral("/preferences.json")), R"({"language.v1":"traditionalChinese"})");
    EXPECT_EQ(read(current() + QStringLiteral("/scheduled_tasks.json")), "[]");
    // By now the old folder is gone and the new one exists, and either is enough to stop a second
    // move.
    EXPECT_EQ(migrateLegacyAppData(), std::nullopt) << "only once";
}

TEST_F(LegacyAppData, AnExistingDataFolderAlwaysWins) {
    write(legacy() + QStringLiteral("/preferences.json"), "old");
    write(current() + QStringLiteral("/preferences.json"), "new");
    EXPECT_EQ(migrateLegacyAppData(), std::nullopt);
    EXPECT_EQ(read(legacy() + QStringLiteral("/preferences.json")), "old");
    EXPECT_EQ(read(current() + QStringLiteral("/preferences.json")), "new");

    // Even a link to nowhere holds the place.
    QDir(current()).removeRecursively();
    // The link's target does not exist, so exists() is false for it and the isSymLink check alone
    // stops the move.
    ASSERT_TRUE(QFile::link(share() + QStringLiteral("/gone"), current()));
    EXPECT_EQ(migrateLegacyAppData(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(legacy()));
}

TEST_F(LegacyAppData, AChosenDataFolderTurnsTheMoveOff) {
    write(legacy() + QStringLiteral("/preferences.json"), "old");
    environment_.setVariable("PELTO_DATA_DIR", (environment_.root() + QStringLiteral("/chosen")).toUtf8());
    EXPECT_EQ(legacyAppDataFolder(), std::nullopt);
    EXPECT_EQ(migrateLegacyAppData(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(legacy()));
    // The chosen folder is not created either: the call returns before it makes any folder.
    EXPECT_FALSE(QFileInfo::exists(environment_.root() + QStringLiteral("/chosen")));

    // An empty value counts as not set.
    environment_.setVariable("PELTO_DATA_DIR", "");
    EXPECT_EQ(legacyAppDataFolder(), legacy());
}

}  // namespace
}  // namespace pelto
