// The real program started as a user starts it, ending after its first frame.

#include "testing/runner_process.h"
#include "testing/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using runner_testing::runPelto;

// Starts the built `pelto` in a throwaway home and checks, through its exit code, its error output
// and the files left behind, that data under the earlier folder name is moved to the current one.
// Each test gets a fresh fixture, so its own `home_`, while the starts within one test share that
// home and see what the previous start left.
class StartUp : public testing::Test {
protected:
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.home());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        // The environment begins as a copy of the test runner's own, so a value set there would
        // otherwise reach the program.
        environment.remove(QStringLiteral("PELTO_DATA_DIR"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("PELTO_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        return environment;
    }
    QString dataHome() const { return home_.home() + QStringLiteral("/.local/share"); }
    QString legacy() const { return dataHome() + QStringLiteral("/com.example.peltoApp"); }
    QString current() const { return dataHome() + QStringLiteral("/com.velmarka.pelto"); }

    testing_support::TestEnvironment home_;
};

// Counts whole endings: the newline right after `from` keeps a longer path that merely starts with
// it from matching.
int movedLines(const QByteArray &log, const QString &from) {
    return int(log.count((QStringLiteral("Moved the app data kept in ") + from + QLatin1Char('\n')).toUtf8()));
}

TEST_F(StartUp, TheEarlierInstallationsDataMovesOnceAndSaysSoOnce) {
    // `home/.local/share` here must be the same directory as `dataHome()`, or the program would
    // find nothing to move.
    home_.writeFile(QStringLiteral("home/.local/share/com.example.peltoApp/preferences.json"),
                    R"({"theme_mode.v1": "dark"})");
    home_.writeFile(QStringLiteral("home/.local/share/com.example.peltoApp/conversations/1.json"), "{}");

    const runner_testing::Run first = runPelto(environment());
    // A run killed at the `runPelto` time limit has no meaningful exit code, so the test stops
    // here.
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(movedLines(first.err, legacy()), 1) << first.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(legacy()));
    EXPECT_TRUE(QFile::exists(current() + QStringLiteral("/conversations/1.json")));
    QFile preferences(current() + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preferences.readAll().contains("dark"));

    const runner_testing::Run second = runPelto(environment());
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    // Matches without a path, so a move reported from any folder fails the test.
    EXPECT_FALSE(second.err.contains("Moved the app data")) << second.err.toStdString();
}

TEST_F(StartUp, AStartWithoutEarlierDataSaysNothingAboutIt) {
    const runner_testing::Run run = runPelto(environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Moved the app data")) << run.err.toStdString();
}

}  // namespace
