// A test program started by hand, without CTest's environment, still finds the source tree.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

TEST(TestSourceFolder, HoldsTheFixtures) {
    const QString folder = qEnvironmentVariable("PELTO_TEST_SOURCE_DIR");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/testing/test_main.cpp"))) << folder.toStdString();
}

// Runs this same program again as a child without the variable, so its main() has to fall back to
// the built-in folder.
TEST(TestSourceFolder, KnownWhenStartedWithoutCTest) {
    QProcess self;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PELTO_TEST_SOURCE_DIR"));
    self.setProcessEnvironment(environment);
    // The filter limits the child to the other test; without it the child would run this test too
    // and start children without end.
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=TestSourceFolder.HoldsTheFixtures")});
    ASSERT_TRUE(self.waitForFinished(30000));
    EXPECT_EQ(self.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().toStdString();
}
