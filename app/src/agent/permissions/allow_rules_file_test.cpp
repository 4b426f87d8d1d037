/*
 * Runs the allow rule coroutines against real files under a test environment's root and mostly
 * compares the exact bytes left on disk. The tests cover member order, creation, removal, content
 * that can't be edited and changes that overlap; runTask waits for a coroutine and hands back its
 * result or exception.
 */
#include "agent/permissions/allow_rules_file.h"
#include "shared/core/app_log.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::permissions;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

// Returns a marker when the file can't be opened, so that a missing file isn't mistaken for an
// empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// PELTO_TEST_SOURCE_DIR must name the source root, since the sample files are read from the source
// tree.
QByteArray testData(const char *name) {
    return readAll(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/permissions/testdata/" + name);
}

TEST(AllowRulesFile, AddingKeepsEveryMemberInItsPlace) {
    TestEnvironment environment;
    const QString project = environment.root() + "/p";
    environment.writeFile("p/.claude/settings.local.json", testData("settings_local_before.json"));
    runTask(addProjectAllowRule(project, "Bash(npm test:*)"));
    EXPECT_EQ(readAll(allowRulesFilePath(project)), testData("settings_local_after.json"));
    // Adding it again rewrites the same file.
    runTask(addProjectAllowRule(project, "Bash(npm test:*)"));
    EXPECT_EQ(readAll(allowRulesFilePath(project)), testData("settings_local_after.json"));
    EXPECT_EQ(runTask(projectAllowRules(project)), QStringList({"Bash(ls:*)", "Read(docs/**)", "Bash(npm test:*)"}));
}

TEST(AllowRulesFile, CreatesAndEditsTheList) {
    TestEnvironment environment;
    const QString project = environment.root() + "/p";
    QDir().mkpath(project);
    runTask(addProjectAllowRule(project, "Bash(npm test:*)"));
    // Comparing bytes also pins the two-space indent and the closing newline.
    EXPECT_EQ(readAll(allowRulesFilePath(project)),
              "{\n  \"permissions\": {\n    \"allow\": [\n      \"Bash(npm test:*)\"\n    ]\n  }\n}\n");

    environment.writeFile("p/.claude/settings.local.json", R"({"permissions": {"allow": ["a", "b", "a"]}})");
    // Takes out the first "a" alone; the duplicate after "b" stays.
    runTask(removeProjectAllowRule(project, "a"));
    EXPECT_EQ(runTask(projectAllowRules(project)), QStringList({"b", "a"}));

    // The string in place of the object gives way to a new object, and "z" keeps its position
    // after it.
    environment.writeFile("p/.claude/settings.local.json", R"({"permissions": "x", "z": 1})");
    runTask(addProjectAllowRule(project, "mcp__github"));
    EXPECT_EQ(readAll(allowRulesFilePath(project)),
              "{\n  \"permissions\": {\n    \"allow\": [\n      \"mcp__github\"\n    ]\n  },\n  \"z\": 1\n}\n");

    const QString empty = environment.root() + "/empty";
    // Nothing creates this project folder beforehand: removing from a missing file still writes
    // one with an empty list.
    runTask(removeProjectAllowRule(empty, "a"));
    EXPECT_EQ(readAll(allowRulesFilePath(empty)), "{\n  \"permissions\": {\n    \"allow\": []\n  }\n}\n");
}

TEST(AllowRulesFile, RefusesFilesItCannotEditAndLeavesThemAlone) {
    TestEnvironment environment;
    const QString project = environment.root() + "/p";
    QStringList logged;
    replaceAppLog([&logged](const QString &line) { logged.append(line); });
    // A top level that isn't an object, an allow member that isn't a list, and text that isn't
    // JSON.
    for (const QByteArray &content :
         {QByteArray("[1, 2]"), QByteArray("{\"permissions\": {\"allow\": \"x\"}}"), QByteArray("{not json")}) {
        environment.writeFile("p/.claude/settings.local.json", content);
        EXPECT_THROW(runTask(addProjectAllowRule(project, "Bash(ls:*)")), AllowRulesFileError) << content.toStdString();
        EXPECT_EQ(readAll(allowRulesFilePath(project)), content);
    }
    environment.writeFile("p/.claude/settings.local.json", "[1, 2]");
    EXPECT_TRUE(runTask(projectAllowRules(project)).isEmpty());
    // Reset before the ASSERT, which may leave the test early: the logger captures a local by
    // reference and must not outlive it.
    replaceAppLog({});
    // The single line comes from the read; the failed adds above throw without logging.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Failed to read the project's allow rules: ")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith("settings.local.json isn't a JSON object.")) << logged[0].toStdString();
}

TEST(AllowRulesFile, OverlappingChangesAllLand) {
    TestEnvironment environment;
    const QString project = environment.root() + "/p";
    QDir().mkpath(project);
    // All tasks are created before the first is waited for, so their changes can overlap; a lost
    // update would leave fewer than 24 rules.
    std::vector<QCoro::Task<void>> adds;
    QStringList expected;
    for (int i = 0; i < 24; ++i) {
        expected.append(QStringLiteral("Bash(tool%1:*)").arg(i));
        adds.push_back(addProjectAllowRule(project, expected.last()));
    }
    for (QCoro::Task<void> &add : adds)
        runTask(std::move(add));
    QStringList saved = runTask(projectAllowRules(project));
    // The order in which the changes get the lock isn't fixed, so both lists are sorted before
    // comparing.
    saved.sort();
    expected.sort();
    EXPECT_EQ(saved, expected);
}

}  // namespace
