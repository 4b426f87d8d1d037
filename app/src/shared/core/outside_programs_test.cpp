/*
 * Checks the search-path lookup, the table check and the install hints. PathFixture lays out two
 * bin folders under the test environment's root, and the first two tests join them into a search
 * path of their own, so the programs installed on the machine do not affect those results. The
 * expected hints are the apt ones, so the last test holds on Linux.
 */
#include "shared/core/outside_programs.h"

#include "testing/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using pelto::DoctorTool;
using testing_support::TestEnvironment;

namespace {

// Two bin folders: ffmpeg without ffprobe in one, git as a link in the other, plus traps.
struct PathFixture {
    TestEnvironment env;
    QString one = env.root() + "/one";
    QString two = env.root() + "/two";
    PathFixture() {
        // QFile::link creates no folders, so this one must exist before the links below are made.
        QDir().mkpath(two);
        env.writeFile("one/ffmpeg", "#!/bin/sh\n");
        env.writeFile("real/git", "#!/bin/sh\n");
        env.writeFile("one/node", "");  // not executable: still found
        QFile::link(env.root() + "/real/git", two + "/git");
        QDir().mkpath(one + "/python3");                     // a folder is not a program
        QFile::link(env.root() + "/real", two + "/npx");     // link to a folder
        QFile::link(env.root() + "/nowhere", two + "/adb");  // dangling link
    }
};

TEST(FindOnPath, LooksOnlyAtRegularFilesInNonEmptyEntries) {
    PathFixture f;
    // The leading, doubled and trailing colons put empty entries around both folders; skipping
    // them must not hide the entries that follow.
    const QString path = ":" + f.one + "::" + f.two + ":";
    EXPECT_EQ(pelto::findOnPath("ffmpeg", path), f.one + "/ffmpeg");
    EXPECT_EQ(pelto::findOnPath("git", path), f.two + "/git");  // link to a file
    EXPECT_EQ(pelto::findOnPath("node", path), f.one + "/node");
    EXPECT_EQ(pelto::findOnPath("python3", path), std::nullopt);
    EXPECT_EQ(pelto::findOnPath("npx", path), std::nullopt);
    EXPECT_EQ(pelto::findOnPath("adb", path), std::nullopt);
    EXPECT_EQ(pelto::findOnPath("git", std::nullopt), std::nullopt);
    // A set but empty path, unlike the nullopt above: both must find nothing.
    EXPECT_EQ(pelto::findOnPath("git", QString()), std::nullopt);

    // An empty entry never stands for the current folder.
    const QString old = QDir::currentPath();
    // The current folder now holds ffmpeg, so a lookup that took an empty entry for "." would find
    // it here.
    QDir::setCurrent(f.one);
    EXPECT_EQ(pelto::findOnPath("ffmpeg", QString("::")), std::nullopt);
    QDir::setCurrent(old);
}

TEST(CheckTools, OneRecordPerMemberInTableOrder) {
    PathFixture f;
    const auto checks = pelto::checkTools(f.one + ":" + f.two);
    ASSERT_EQ(checks.size(), pelto::doctorTools().size());
    for (size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i].tool, pelto::doctorTools()[i].tool);
    // The path reported is that of the link in the second folder, not of the file it points to.
    EXPECT_EQ(checks[0], (pelto::ToolCheck{DoctorTool::git, std::nullopt, f.two + "/git"}));
    // ffmpeg itself is present, but one absent executable is enough: the record names ffprobe and
    // carries no path.
    EXPECT_EQ(checks[1], (pelto::ToolCheck{DoctorTool::ffmpeg, QString("ffprobe"), std::nullopt}));
    // node is found and npx is a link to a folder, so npx is the first one missing.
    EXPECT_EQ(checks[3], (pelto::ToolCheck{DoctorTool::node, QString("npx"), std::nullopt}));
    EXPECT_EQ(checks[5], (pelto::ToolCheck{DoctorTool::python, QString("python3"), std::nullopt}));
    EXPECT_EQ(checks[8], (pelto::ToolCheck{DoctorTool::xcrun, QString("xcrun"), std::nullopt}));
}

TEST(CheckTools, InstallHintsUseDebianPackages) {
    EXPECT_EQ(pelto::installHint(DoctorTool::poppler), "sudo apt install poppler-utils");
    EXPECT_EQ(pelto::installHint(DoctorTool::node), "sudo apt install nodejs");
    EXPECT_EQ(pelto::installHint(DoctorTool::uv), "");
    EXPECT_EQ(pelto::installHint(DoctorTool::xcrun), "");
    EXPECT_TRUE(pelto::doctorToolInfo(DoctorTool::git).required);
    EXPECT_TRUE(pelto::doctorToolInfo(DoctorTool::xcrun).macOsOnly);
    EXPECT_EQ(pelto::doctorToolName(DoctorTool::gcloud), "gcloud");
}

}  // namespace
