/*
 * Checks the stash controller together with its file store, on a real file in the test's data
 * folder and with a clock that is moved by hand. The fixture can make several controllers on one
 * file, which stands for restarting the app, and can read the file past any controller. Tasks are
 * run to their end one by one, so a save is done before the next check. The last test covers the
 * titles of prompts alone.
 */
#include "features/chat/prompt_stash_controller.h"

#include <QDir>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "testing/log_capture.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using chat_testing::ManualClock;
using testing_support::runTask;

struct StashFixture {
    testing_support::TestEnvironment env;
    QString file = env.dataDir() + "/prompt_stash.json";
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    std::unique_ptr<PromptStashController> make() {
        return std::make_unique<PromptStashController>(FilePromptStashStore(file), clock);
    }
    // Reads through a store of its own, so it shows what was written and not what a controller
    // holds in memory.
    std::vector<StashedPrompt> onDisk() { return runTask(FilePromptStashStore(file).load()); }
};

QStringList textsOf(const std::vector<StashedPrompt> &prompts) {
    QStringList texts;
    for (const StashedPrompt &prompt : prompts)
        texts.append(prompt.text);
    return texts;
}

TEST(PromptStashTest, KeepsTheTwentyNewestWithDistinctIds) {
    StashFixture f;
    auto stash = f.make();
    std::vector<StashedPrompt> added;
    for (int i = 1; i <= 21; ++i) {
        added.push_back(runTask(stash->add(QStringLiteral("p%1").arg(i), {}, std::nullopt)).prompt);
        // Moves the clock after every second prompt only, so p1 and p2 share a time and just the
        // counter tells them apart.
        if (i % 2 == 0)
            f.clock->advance(std::chrono::milliseconds(1));
    }
    // Two prompts of one microsecond differ by the counter.
    EXPECT_NE(added[0].id, added[1].id);
    // The clock moved ten times by 1 ms, after p2, p4 and so on up to p20, so the first id was
    // made 10,000 microseconds before now.
    EXPECT_TRUE(added[0].id.startsWith(QString::number(f.clock->nowMicroseconds() - 10'000)));
    ASSERT_TRUE(stash->prompts());
    EXPECT_EQ(stash->prompts()->size(), 20u);
    EXPECT_EQ(stash->prompts()->front().text, QStringLiteral("p21"));
    // p1, the oldest of the 21, was pushed out when p21 came in.
    EXPECT_EQ(stash->prompts()->back().text, QStringLiteral("p2"));
    EXPECT_EQ(textsOf(f.onDisk()), textsOf(*stash->prompts()));

    runTask(stash->remove(added[20].id));
    runTask(stash->remove(QStringLiteral("unknown")));
    EXPECT_EQ(stash->prompts()->front().text, QStringLiteral("p20"));
    // Of the twenty, only p21 was removed; the unknown id took nothing away.
    EXPECT_EQ(f.onDisk().size(), 19u);
}

TEST(PromptStashTest, ReadsNewestFirstAndRoundTripsEveryField) {
    StashFixture f;
    {
        auto stash = f.make();
        runTask(stash->add("older", {Attachment("a.txt", "text/plain", "body")}, QStringLiteral("/work/p")));
        f.clock->advance(std::chrono::seconds(1));
        runTask(stash->add("newer", {}, std::nullopt));
    }
    // The first controller is gone by now, so everything below comes from the file.
    auto stash = f.make();
    const std::vector<StashedPrompt> prompts = runTask(stash->loaded());
    ASSERT_EQ(textsOf(prompts), (QStringList{"newer", "older"}));
    EXPECT_EQ(prompts[1].folder, QStringLiteral("/work/p"));
    ASSERT_EQ(prompts[1].attachments.size(), 1u);
    EXPECT_EQ(prompts[1].attachments[0].data(), QStringLiteral("body"));
    EXPECT_EQ(prompts[0].createdAt.toMSecsSinceEpoch() - prompts[1].createdAt.toMSecsSinceEpoch(), 1000);
}

TEST(PromptStashTest, AMalformedEntryCostsOnlyItself) {
    StashFixture f;
    // Three of the five entries are dropped: the one with a number as id, the one with an
    // incomplete attachment and no text, and the plain string. A missing date is no reason to drop
    // an entry; it reads as the epoch and so sorts last.
    f.env.writeFile("data/prompt_stash.json", R"([
        {"id": "1-0", "text": "good", "createdAt": "2026-01-01T10:00:00.000"},
        {"id": 7, "text": "bad id"},
        {"id": "2-0", "attachments": [{"name": "x"}]},
        "not an object",
        {"id": "3-0", "text": "no date"}
    ])");
    testing_support::LogCapture log;
    // The temporary controller lives until the end of this statement, long enough for the reading
    // to finish.
    const std::vector<StashedPrompt> prompts = runTask(f.make()->loaded());
    EXPECT_EQ(textsOf(prompts), (QStringList{"good", "no date"}));
    EXPECT_EQ(prompts[1].createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(PromptStashTest, AnUnreadableFileIsKeptAsideBeforeTheNextSave) {
    StashFixture f;
    // Valid JSON, but an object where a list is expected, so the file as a whole counts as
    // unreadable and not just an entry.
    f.env.writeFile("data/prompt_stash.json", "{\"not\": \"a list\"}");
    testing_support::LogCapture log;
    auto stash = f.make();
    EXPECT_TRUE(runTask(stash->loaded()).empty());
    runTask(stash->add("fresh", {}, std::nullopt));
    // The copy's name ends in a part that varies, so it is found by pattern. Its bytes must be the
    // old file's, although the save has since replaced that file.
    const QStringList kept = QDir(f.env.dataDir()).entryList({"prompt_stash.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile copy(f.env.dataDir() + u'/' + kept[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("{\"not\": \"a list\"}"));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Failed to read the stashed prompts: "));
    EXPECT_TRUE(log.lines[0].contains(kept[0]));
    EXPECT_EQ(textsOf(f.onDisk()), QStringList{"fresh"});
}

TEST(StashedPromptTest, TitleIsTheFirstLineWithText) {
    const Attachment shot("shot.png", "image/png", "");
    // The title is trimmed, and a lone \r ends a line as \n and \r\n do, or the first row would
    // also take in "third". Text of blank lines only gives way to the attachment's name, and
    // without one the title is empty.
    const std::tuple<const char *, std::vector<Attachment>, const char *> rows[] = {
        {"\n  \r\n  second line  \rthird", {}, "second line"},
        {" \n\r\n ", {shot}, "shot.png"},
        {"\n\n", {}, ""},
        {"one", {shot}, "one"},
    };
    for (const auto &[text, attachments, title] : rows) {
        StashedPrompt prompt;
        prompt.text = QString::fromUtf8(text);
        prompt.attachments = attachments;
        EXPECT_EQ(prompt.title(), QString::fromUtf8(title)) << text;
    }
}

}  // namespace
}  // namespace pelto
