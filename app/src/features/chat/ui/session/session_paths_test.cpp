/*
 * Checks the path and host name helpers with tables of literal cases, converting each to QString
 * and comparing exact results. The first test chains pathParent() into tildePath(), the way a
 * folder is shown beside its parent. The other two cover the home folder itself, a missing home
 * folder and the ".local" ending.
 */
#include "features/chat/ui/session/session_paths.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(SessionPaths, AFolderReadsAsItsNameBesideItsParentWithTheHomeFolderAsTilde) {
    struct Case {
        const char *path;
        const char *base;
        const char *parent;
        const char *shownParent;  // with the home folder /home/me
    };
    // /home/meg begins with the same letters as /home/me but is another folder, so it must stay
    // whole. A bare "app" has no separator and comes back unchanged from all three.
    const Case cases[] = {
        {"/home/me/code/app", "app", "/home/me/code", "~/code"},
        {"/home/me/code/app/", "app", "/home/me/code", "~/code"},
        {"/home/me/app", "app", "/home/me", "~"},
        {"/app", "app", "/", "/"},
        {"/home/meg/app", "app", "/home/meg", "/home/meg"},
        {"C:\\Users\\me\\app", "app", "C:\\Users\\me", "C:\\Users\\me"},
        {"app", "app", "app", "app"},
        {"/", "/", "/", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathBaseName(QString::fromUtf8(c.path)), QString::fromUtf8(c.base));
        EXPECT_EQ(pathParent(QString::fromUtf8(c.path)), QString::fromUtf8(c.parent));
        EXPECT_EQ(tildePath(pathParent(QString::fromUtf8(c.path)), QStringLiteral("/home/me")),
                  QString::fromUtf8(c.shownParent));
    }
}

TEST(SessionPaths, TheHomeFolderItselfIsTildeAndAnUnknownHomeChangesNothing) {
    EXPECT_EQ(tildePath(QStringLiteral("/home/me"), QStringLiteral("/home/me")), QStringLiteral("~"));
    EXPECT_EQ(tildePath(QStringLiteral("/home/me/x"), QString()), QStringLiteral("/home/me/x"));
}

TEST(SessionPaths, TheHostNameLosesOneFinalDotLocalInAnyCase) {
    // Just one ending goes, so box.local.local keeps its first ".local", and my.localnet keeps
    // everything because ".local" is not at its end.
    const std::pair<const char *, const char *> cases[] = {
        {"Studio.LOCAL", "Studio"},
        {"studio.local", "studio"},
        {"box.local.local", "box.local"},
        {"localhost", "localhost"},
        {".local", ""},
        {"", ""},
        {"my.localnet", "my.localnet"},
    };
    for (const auto &[name, shown] : cases)
        EXPECT_EQ(shownHostName(QString::fromUtf8(name)), QString::fromUtf8(shown)) << name;
}

}  // namespace
}  // namespace pelto
