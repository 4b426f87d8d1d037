/*
 * Tests file links in three steps: finding the word around an offset, normalising a path, and
 * resolving a token against real files. The first two work on strings alone, while the last builds
 * a small tree with a project folder, files beside it and a symbolic link that leads out. Its
 * refused cases matter as much as the accepted ones, since several name files that do exist.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "features/files/file_links.h"
#include "testing/test_environment.h"

namespace {

using pelto::fileLinkTokenAt;
using pelto::resolveFileLink;

TEST(FileLinks, FindsThePathLikeWordAroundAnOffset) {
    const struct {
        const char *text;
        int offset;
        const char *token;  // nullptr: none
    } cases[] = {
        {"see lib/main.c:12:5. now", 6, "lib/main.c:12:5"},
        {"(src/a.ts)", 3, "src/a.ts"},
        {"「docs/x.md」", 3, "docs/x.md"},
        {"a.md and", 4, "a.md"},  // just past the word
        {"a.md  b", 5, nullptr},  // a separator after a separator
        {" x", 0, nullptr},
        {"...", 1, nullptr},
        {"a.md.", 4, nullptr},  // on the cut full stop
        {"a.md", 9, nullptr},
    };
    for (const auto &c : cases) {
        // Offsets count UTF-16 units of the converted string, not bytes of the literal: in
        // "「docs/x.md」" offset 3 is the "c".
        const std::optional<pelto::FileLinkToken> token = fileLinkTokenAt(QString::fromUtf8(c.text), c.offset);
        const std::optional<QString> text = token ? std::optional<QString>(token->text) : std::nullopt;
        const std::optional<QString> expected =
            c.token ? std::optional<QString>(QString::fromUtf8(c.token)) : std::nullopt;
        EXPECT_EQ(text, expected) << c.text << " @" << c.offset;
    }
}

TEST(FileLinks, NormalisesPaths) {
    EXPECT_EQ(pelto::normalizeFilePath("/a/./b/../c"), "/a/c");
    EXPECT_EQ(pelto::normalizeFilePath("/a//b/"), "/a/b");
    EXPECT_EQ(pelto::normalizeFilePath("/.."), "/");
    EXPECT_EQ(pelto::normalizeFilePath("C:\\x\\y"), "C:/x/y");
}

TEST(FileLinks, ResolvesOnlyRealFilesInsideTheFolder) {
    testing_support::TestEnvironment environment;
    const QString project = environment.root() + "/Proj";
    environment.writeFile("Proj/lib/main.c", "int main;\n");
    environment.writeFile("Proj/src/x.c", "x\n");
    environment.writeFile("Proj/x y.txt", "spaced\n");
    environment.writeFile("Proj/x.md", "# x\n");
    environment.writeFile("outside.txt", "secret\n");
    // Where the file system tells case apart, this is a second folder beside Proj, and a boundary
    // check that ignored case would take its file as inside.
    environment.writeFile("proj/twin.c", "a case twin of the folder\n");
    QFile::link(environment.root() + "/outside.txt", project + "/leak.txt");
    // Home is the project's parent, so "~/" can lead to a file inside the project or to an
    // existing one outside it.
    const std::optional<QString> home = environment.root();

    // No folder "a" or "b" exists in the project, so those two tokens resolve only once the diff
    // prefix is dropped.
    const struct {
        QString token;
        std::optional<QString> path;
    } cases[] = {
        {"lib/main.c:12:5", project + "/lib/main.c"},
        {"x.md#L10-L20", project + "/x.md"},
        {"x.md#L10-20", project + "/x.md"},
        {"x.md:10:2", project + "/x.md"},
        {"a/src/x.c", project + "/src/x.c"},
        {"b/src/x.c", project + "/src/x.c"},
        {"file://" + project + "/x%20y.txt", project + "/x y.txt"},
        {"file://" + project + "/x.md#L10", project + "/x.md"},
        {"~/Proj/x.md", project + "/x.md"},
        {"~/outside.txt", std::nullopt},
        {"/etc/hosts", std::nullopt},
        {"lib", std::nullopt},  // a folder
        {"../outside.txt", std::nullopt},
        {"leak.txt", std::nullopt},                           // a link that leads out of the folder
        {environment.root() + "/proj/twin.c", std::nullopt},  // differs from the folder in case only
        {"..", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveFileLink(c.token, std::nullopt, project, home), c.path) << c.token.toStdString();
    // A base folder is tried before the working folder.
    EXPECT_EQ(resolveFileLink("main.c", project + "/lib", project, home), project + "/lib/main.c");
}

}  // namespace
