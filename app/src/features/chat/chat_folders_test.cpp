/*
 * Checks the mapping between paths and chat folders, first with made-up paths and an explicit
 * root, then with real folders under a test home. The second part depends on the environment's
 * home folder, which it empties at the end.
 */
#include "features/chat/chat_folders.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

TEST(ChatFoldersTest, FindsTheChatFolderThatHoldsAPath) {
    const QString root = "/home/u/Documents/Pelto";
    EXPECT_EQ(chatFoldersRoot("/home/u/"), root);
    EXPECT_EQ(chatFoldersRoot(""), std::nullopt);
    // Paths are normalized before they are compared: root + "/.." becomes the parent and lies in
    // no chat folder, while "//123/./src/../x" becomes "/123/x" and belongs to 123.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {root, std::nullopt},
        {root + "/..", std::nullopt},
        {root + "/", std::nullopt},
        {root + "/123/src/main.c", root + "/123"},
        {root + "/123", root + "/123"},
        {root + "//123/./src/../x", root + "/123"},
        {"/home/u/documents/pelto/77/a", root + "/77"},
        {"/home/u/Documents/Peltox/1", std::nullopt},
        {"/elsewhere/123", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[path, folder] : cases) {
        SCOPED_TRACE(path.value_or("(none)").toStdString());
        EXPECT_EQ(chatFolderOf(path, root), folder);
    }
    // Without a root no path has a chat folder, however well it would fit.
    EXPECT_EQ(chatFolderOf(QString(root + "/1"), std::nullopt), std::nullopt);
}

TEST(ChatFoldersTest, MakesFoldersOnlyForValidNames) {
    testing_support::TestEnvironment environment;
    const QString root = environment.home() + "/Documents/Pelto";
    // QString() stands for the empty name.
    for (const QString &name : {QString("."), QString(".."), QString("a/b"), QString("a\\b"), QString()})
        EXPECT_EQ(chatFolderFor(name), std::nullopt) << name.toStdString();
    EXPECT_EQ(chatFolderFor("123"), root + "/123");
    EXPECT_EQ(testing_support::runTask(createChatFolder("123")), root + "/123");
    EXPECT_TRUE(QFileInfo(root + "/123").isDir());
    EXPECT_EQ(testing_support::runTask(createChatFolder("123")), root + "/123") << "an existing folder is used again";
    EXPECT_EQ(testing_support::runTask(createChatFolder("..")), std::nullopt);
    EXPECT_TRUE(isChatFolder(root + "/123/notes.txt"));
    // The root is worked out anew on each call, so a path accepted just above is no chat folder
    // once HOME is empty.
    environment.setVariable("HOME", "");
    EXPECT_EQ(chatFoldersRoot(), std::nullopt);
    EXPECT_FALSE(isChatFolder(root + "/123"));
}

}  // namespace
}  // namespace pelto
