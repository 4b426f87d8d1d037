// applyPatch from the tool input to the files on disk: the paths a patch names, planning against
// the real files, the result entries, and the problems a checker finds in each written file.
#include "agent/tools/patch_tool.h"

#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_tool_error.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testing_support::runTask;
using testing_support::TestEnvironment;

// A file that can't be opened reads as "<missing>", so a comparison with the expected text fails
// visibly and an absent file is not mistaken for an empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

Json patchInput(const QString &body) { return Json{{"patch", "*** Begin Patch\n" + body + "\n*** End Patch"}}; }

pelto::genkit::ToolContext contextIn(const QString &folder) {
    return {{QString::fromLatin1(pelto::runtime::kWorkingDirectoryKey), folder}};
}

}  // namespace

// Paths come back as written, relative or absolute, and none of these files needs to exist. Three
// operations give four paths because the update also names its destination.
TEST(PatchPaths, NamesThePathsAsWrittenOrNothing) {
    EXPECT_EQ(pelto::tools::patchPaths(patchInput("*** Add File: a/new.txt\n+x\n"
                                                  "*** Update File: /abs/old.txt\n*** Move to: ../moved.txt\n"
                                                  "*** Delete File: gone.txt")),
              (QStringList{"a/new.txt", "/abs/old.txt", "../moved.txt", "gone.txt"}));
    // One bad line refuses the whole patch: the path "a" was already named, yet the list is empty.
    EXPECT_TRUE(pelto::tools::patchPaths(patchInput("*** Add File: a\nnot an added line")).isEmpty());
    EXPECT_TRUE(pelto::tools::patchPaths(Json{{"patch", 3}}).isEmpty());
    EXPECT_TRUE(pelto::tools::patchPaths(Json::array()).isEmpty());
}

// The move is planned as a deletion of old/name.txt plus a new file at new/name.txt, so five
// changes are written but four entries reported: the deletion of a move's source is left out.
TEST(ApplyPatch, WritesEveryChangeAndReportsEachFileOnce) {
    TestEnvironment env;
    const QString root = env.root();
    env.writeFile("src/a.txt", "one\ntwo\nthree\n");
    env.writeFile("src/b.txt", "b\n");
    env.writeFile("old/name.txt", "moved\n");
    const Json result = runTask(pelto::tools::applyPatch(patchInput("*** Add File: deep/new/file.txt\n+x\n+y\n"
                                                                    "*** Update File: src/a.txt\n@@\n two\n-three\n+3\n"
                                                                    "*** Delete File: src/b.txt\n"
                                                                    "*** Update File: old/name.txt\n"
                                                                    "*** Move to: new/name.txt"),
                                                         contextIn(root)));
    // The moved file shows one line added and none removed, though its text is the same, because
    // its change carries no old content and is counted against an empty text.
    const Json expected = Json::parse(QStringLiteral(R"({"files": [
        {"path": "%1/deep/new/file.txt", "created": true, "linesAdded": 2, "linesRemoved": 0},
        {"path": "%1/src/a.txt", "linesAdded": 1, "linesRemoved": 1},
        {"path": "%1/src/b.txt", "deleted": true, "linesAdded": 0, "linesRemoved": 1},
        {"path": "%1/new/name.txt", "movedFrom": "%1/old/name.txt", "linesAdded": 1, "linesRemoved": 0}]})")
                                          .arg(root)
                                          .toStdString());
    EXPECT_EQ(result, expected) << result.dump(2);
    EXPECT_EQ(readAll(root + "/deep/new/file.txt"), "x\ny\n");
    EXPECT_EQ(readAll(root + "/src/a.txt"), "one\ntwo\n3\n");
    EXPECT_FALSE(QFileInfo::exists(root + "/src/b.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/old/name.txt"));
    EXPECT_EQ(readAll(root + "/new/name.txt"), "moved\n");
}

// Adding b.txt would succeed by itself, but the whole plan is made before the first write, so the
// fault in the second operation keeps b.txt off the disk as well.
TEST(ApplyPatch, ARefusedPatchWritesNothing) {
    TestEnvironment env;
    const QString root = env.root();
    env.writeFile("a.txt", "a\n");
    const Json refused = runTask(pelto::tools::applyPatch(
        patchInput("*** Add File: b.txt\n+b\n*** Update File: a.txt\n@@\n-absent\n+x"), contextIn(root)));
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    EXPECT_TRUE(refused["error"].get<QString>().startsWith("Patch line 5: ")) << refused.dump();
    EXPECT_FALSE(QFileInfo::exists(root + "/b.txt"));
    // A patch of blanks alone is refused like one that was left out.
    EXPECT_EQ(runTask(pelto::tools::applyPatch(Json{{"patch", " "}}, contextIn(root))),
              (Json{{"error", "`patch` is required."}}));
    // Called directly, planPatch lets the error through its task; turning it into an error result
    // is the work of applyPatch.
    EXPECT_THROW(runTask(pelto::tools::planPatch(patchInput("*** Delete File: none.txt"), root)),
                 pelto::tools::FileToolError);
}

// Covers the four cases side by side: a fault that was there before, a fault brought in, a deleted
// file and a new one. Both texts of broken.json keep the trailing comma at the same column, so
// only the value differs.
TEST(ApplyPatch, EachWrittenFileHearsOfItsOwnNewProblems) {
    TestEnvironment env;
    const QString root = env.root();
    env.writeFile("broken.json", "{\"a\": 1,}\n");
    env.writeFile("fine.json", "{\"a\": 1}\n");
    env.writeFile("gone.json", "{,}\n");
    const Json result = runTask(pelto::tools::applyPatch(patchInput("*** Update File: broken.json\n@@\n-{\"a\": 1,}\n"
                                                                    "+{\"a\": 2,}\n"
                                                                    "*** Update File: fine.json\n@@\n-{\"a\": 1}\n"
                                                                    "+{\"a\" 1}\n"
                                                                    "*** Delete File: gone.json\n"
                                                                    "*** Add File: new.json\n+[,]"),
                                                         contextIn(root)));
    // Entries follow plan order, so the indexes below match the order of the operations in the
    // patch. The assertion also stops the test before a missing entry is indexed.
    ASSERT_EQ(result["files"].size(), 4u) << result.dump(2);
    EXPECT_FALSE(result["files"][0].contains("diagnostics")) << "already broken the same way";
    ASSERT_EQ(result["files"][1]["diagnostics"].size(), 1u) << result.dump(2);
    EXPECT_TRUE(result["files"][1]["diagnostics"][0].get<QString>().startsWith("1:"));
    EXPECT_FALSE(result["files"][2].contains("diagnostics")) << "deleted";
    EXPECT_EQ(result["files"][3]["diagnostics"].size(), 1u) << "a new file's problems are all new";
}
