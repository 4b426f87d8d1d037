/*
 * Runs the drafts over a preferences file in the test environment's data folder. Results are
 * checked through the live object and, where the saved form matters, through a second one that
 * reads the file afresh. Two tests start from a prepared file instead, to see what loading does
 * with content it can't use.
 */
#include "features/chat/composer_drafts.h"

#include <QDir>
#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

// Members are built in the order they are declared, and each one needs the one before it: the file
// path needs the environment, the preferences need the path and the drafts need the preferences.
struct DraftsFixture {
    testing_support::TestEnvironment env;
    QString file = env.dataDir() + "/preferences.json";
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(file);
    ComposerDrafts drafts{preferences};

    bool write(const QString &id, const QString &text) { return runTask(drafts.write(id, text)); }
    // What a fresh start of the app reads back.
    std::vector<std::pair<QString, QString>> reread() {
        runTask(preferences->reload());
        Preferences again(file);
        // `again` lives on the stack, so the shared pointer gets a deleter that does nothing. The
        // list is copied out on return, before `fresh` goes away.
        ComposerDrafts fresh(std::shared_ptr<Preferences>(&again, [](Preferences *) {}));
        return fresh.drafts();
    }
};

TEST(ComposerDraftsTest, WritesOnlyWhatChanges) {
    DraftsFixture f;
    EXPECT_TRUE(f.write("chat:a", "hello"));
    // False stands for nothing to write: the same text again, or a blank text for a draft that
    // isn't there. The lone tab below is blank too, but removes a draft and so gives true.
    EXPECT_FALSE(f.write("chat:a", "hello"));
    EXPECT_FALSE(f.write("chat:missing", "  \n "));
    EXPECT_TRUE(f.write("chat:a", "\t"));
    EXPECT_EQ(runTask(f.drafts.read("chat:a")), std::nullopt);
    EXPECT_TRUE(f.reread().empty());
}

TEST(ComposerDraftsTest, KeepsTheFiftyWrittenMostRecently) {
    DraftsFixture f;
    for (int i = 1; i <= 50; ++i)
        f.write(QStringLiteral("chat:%1").arg(i), QStringLiteral("draft %1").arg(i));
    // Rewriting the oldest makes it the newest, so the second oldest goes first.
    f.write("chat:1", "draft 1 again");
    // The order is now 2 to 50, then 1, which is fifty drafts. One more pushes out 2 and leaves 3
    // to 50, 1, 51, so "chat:1" sits at index 48.
    f.write("chat:51", "draft 51");
    const auto stored = f.reread();
    ASSERT_EQ(stored.size(), 50u);
    EXPECT_EQ(stored.front().first, QStringLiteral("chat:3"));
    EXPECT_EQ(stored[48], std::make_pair(QStringLiteral("chat:1"), QStringLiteral("draft 1 again")));
    EXPECT_EQ(stored.back().first, QStringLiteral("chat:51"));
    EXPECT_EQ(runTask(f.drafts.read("chat:2")), std::nullopt);
}

TEST(ComposerDraftsTest, AnUnreadableValueIsKeptAsideBeforeTheNextWrite) {
    testing_support::TestEnvironment env;
    // The preferences file itself is valid JSON; only the text inside the drafts value is broken,
    // so the failure arises in the drafts' own loading.
    const QString file = env.writeFile("data/preferences.json", R"({"composer_drafts.v1": "{not json", "other": 1})");
    testing_support::LogCapture log;
    auto preferences = std::make_shared<Preferences>(file);
    ComposerDrafts drafts(preferences);
    // This read already triggers the load that sets the old value aside, before the write replaces
    // it.
    EXPECT_EQ(runTask(drafts.read("chat:a")), std::nullopt);
    runTask(drafts.write("chat:a", "new"));
    const QStringList kept = QDir(env.dataDir()).entryList({"*unreadable*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile copy(env.dataDir() + u'/' + kept[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("{not json"));
    EXPECT_TRUE(log.lines.join('\n').contains(kept[0])) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.join('\n').contains("Failed to read the composer drafts: "));
    EXPECT_EQ(runTask(drafts.read("chat:a")), QStringLiteral("new"));
}

TEST(ComposerDraftsTest, SkipsEntriesThatAreNotText) {
    testing_support::TestEnvironment env;
    // The number under "chat:a" is dropped alone and doesn't cost the draft next to it.
    const QString file =
        env.writeFile("data/preferences.json", R"({"composer_drafts.v1": "{\"chat:a\": 3, \"chat:b\": \"kept\"}"})");
    ComposerDrafts drafts(std::make_shared<Preferences>(file));
    EXPECT_EQ(runTask(drafts.read("chat:a")), std::nullopt);
    EXPECT_EQ(runTask(drafts.read("chat:b")), QStringLiteral("kept"));
}

}  // namespace
}  // namespace pelto
