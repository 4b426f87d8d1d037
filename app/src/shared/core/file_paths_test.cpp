/*
 * Checks the path functions in two ways: tables of plain strings for the ones that are pure text,
 * and a test environment with real folders, a link and changed variables for the ones that ask the
 * system.
 */
#include "shared/core/file_paths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "testing/test_environment.h"

namespace {

TEST(FilePaths, NormalizeDropsEmptyAndDotSegmentsButNeverTheFirst) {
    const struct {
        const char *path;
        const char *normal;
    } cases[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/a/../..", "/a"},  // the first segment stays
        {"a/./b/..", "a"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pelto::normalizePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.normal)) << c.path;
    // The separator also takes the place of the leading slash, not only of those between segments.
    EXPECT_EQ(pelto::normalizePath(QStringLiteral("/a/b"), u'\\'), QStringLiteral("\\a\\b"));
}

TEST(FilePaths, InsideFolderComparesExactCharacters) {
    const struct {
        const char *path;
        const char *folder;
        bool inside;
    } cases[] = {
        {"/repo", "/repo", true},
        {"/repo", "/repo/", true},
        {"/repo/a/b", "/repo", true},
        {"/repository", "/repo", false},  // a sibling whose name extends the folder's
        {"/Repo/a", "/repo", false},      // another folder on Linux
        {"/a", "/", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pelto::isInsideFolder(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside) << c.path;
}

TEST(FilePaths, CanonicalResolvesTheExistingPartAndKeepsTheRest) {
    testing_support::TestEnvironment env;
    const QString real = env.root() + QStringLiteral("/real");
    QDir().mkpath(real + QStringLiteral("/inner"));
    // The first argument is the target and the second the name of the new link.
    QFile::link(real, env.root() + QStringLiteral("/link"));
    // The test root may itself be reached through a link, so expected paths start from its
    // resolved form.
    const QString root = QDir(env.root()).canonicalPath();
    EXPECT_EQ(pelto::canonicalPath(env.root() + QStringLiteral("/link/inner")), root + QStringLiteral("/real/inner"));
    // Resolving fails for "link/missing/x" and "link/missing", then succeeds for "link"; the two
    // segments left over are appended.
    EXPECT_EQ(pelto::canonicalPath(env.root() + QStringLiteral("/link/missing/x")),
              root + QStringLiteral("/real/missing/x"));
    // The ".." removes "link" as text before the file system is asked, so that link is never
    // followed.
    EXPECT_EQ(pelto::canonicalPath(env.root() + QStringLiteral("/link/../real")), root + QStringLiteral("/real"));
}

TEST(FilePaths, HomeDirectoryFallsBackToUserProfile) {
    testing_support::TestEnvironment env;
    EXPECT_EQ(pelto::homeDirectory(), env.home());
    // An empty HOME counts as unset.
    env.setVariable("HOME", "");
    env.setVariable("USERPROFILE", "/profile");
    EXPECT_EQ(pelto::homeDirectory(), QStringLiteral("/profile"));
}

}  // namespace
