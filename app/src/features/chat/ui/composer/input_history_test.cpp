/*
 * Pins down what the history keeps, how the arrow steps walk through it and what a search finds.
 * Each test fills its own history through add and then checks the answers. The stepping test is
 * one running exchange with a single object: its rows and the calls after them build on the
 * position the earlier ones left, so their order cannot change.
 */
#include "features/chat/ui/composer/input_history.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(InputHistory, KeepsFiftyTrimmedTextsWithARepeatMovedToTheNewestEnd) {
    InputHistory history;
    history.add(QStringLiteral("  first  "));
    history.add(QStringLiteral("   "));
    history.add(QStringLiteral("second"));
    history.add(QStringLiteral("first"));
    EXPECT_EQ(history.entries(), (QStringList{"second", "first"}));
    // These 51 join the two texts already kept, which makes 53, so three fall off the old end:
    // second, first and text 0.
    for (int i = 0; i < 51; ++i)
        history.add(QStringLiteral("text %1").arg(i));
    ASSERT_EQ(history.entries().size(), 50);
    EXPECT_EQ(history.entries().front(), QStringLiteral("text 1"));
    EXPECT_EQ(history.entries().back(), QStringLiteral("text 50"));
}

TEST(InputHistory, StepsAsUpAndDownInAShell) {
    InputHistory history;
    EXPECT_EQ(history.step(QString(), -1), std::nullopt) << "nothing sent yet";
    for (const char *text : {"one", "two", "three"})
        history.add(QString::fromUtf8(text));
    struct Step {
        const char *current;
        int delta;
        std::optional<QString> answer;
    };
    // Each step hands the box the answer of the one before.
    const Step steps[] = {
        {"", 1, std::nullopt},        // Down in an empty box that is not browsing
        {"typed", -1, std::nullopt},  // Up in a box holding the user's own text
        {"", -1, QStringLiteral("three")},
        {"three", -1, QStringLiteral("two")},
        {"two", -1, QStringLiteral("one")},
        {"one", -1, QStringLiteral("one")},  // the oldest stays
        {"one", 1, QStringLiteral("two")},
        {"two", 1, QStringLiteral("three")},
        {"three", 1, QString()},  // past the newest: empty, browsing ends
        {"", 1, std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.current) + (step.delta < 0 ? " up" : " down"));
        EXPECT_EQ(history.step(QString::fromUtf8(step.current), step.delta), step.answer);
    }

    // An edit of the entry being browsed ends browsing: the arrows move the caret again.
    EXPECT_EQ(history.step(QString(), -1), QStringLiteral("three"));
    // A text equal to the entry being browsed does not count as an edit: the position stays, and
    // the next Up goes from index 2 to 1.
    history.onEdited(QStringLiteral("three"));
    EXPECT_EQ(history.step(QStringLiteral("three"), -1), QStringLiteral("two"));
    history.onEdited(QStringLiteral("twox"));
    EXPECT_EQ(history.position(), std::nullopt);
    EXPECT_EQ(history.step(QStringLiteral("twox"), -1), std::nullopt);
    EXPECT_EQ(history.step(QStringLiteral("twox"), 1), std::nullopt);
}

TEST(InputHistory, SearchesEveryWordInAnyCaseAndOrderNewestFirst) {
    InputHistory history;
    for (const char *text : {"Fix the Login page", "login tests", "page speed", "the page LOGIN flow\nsecond line"})
        history.add(QString::fromUtf8(text));
    // Runs of blanks only separate words, so the query is login and page. The other two entries
    // hold just one of them each: login tests has no page, page speed no login.
    EXPECT_EQ(history.search(QStringLiteral("  LOGIN  page ")),
              (QStringList{"the page LOGIN flow\nsecond line", "Fix the Login page"}));
    EXPECT_EQ(history.search(QStringLiteral("speed")), (QStringList{"page speed"}));
    EXPECT_EQ(history.search(QStringLiteral("   ")).size(), 4);
    EXPECT_EQ(history.search(QString()).front(), QStringLiteral("the page LOGIN flow\nsecond line"));
    EXPECT_TRUE(history.search(QStringLiteral("login nothing")).isEmpty());
}

}  // namespace
