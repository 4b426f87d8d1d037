/*
 * Checks where the transcript puts its day and model dividers and how it words dates, times and
 * durations. The divider tests build short chats with the helpers below, ask the function under
 * test about each index in turn and compare the whole list of answers, so a divider on the wrong
 * row fails as surely as one left out. The label tests pass the texts and, for day labels, the
 * current time explicitly, so their results don't depend on the app's language or the day they
 * run. Tests about time zones create a LocalTimeZone before they read any local time.
 */
#include "features/chat/ui/transcript/message_dividers.h"

#include <gtest/gtest.h>
#include <time.h>

#include "features/chat/ui/transcript/message_time_labels.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_zh.h"
#include "testing/local_time_zone.h"

using namespace pelto;

namespace {

using testing_support::LocalTimeZone;

// The value is in local time, so it names the same calendar day in whatever zone the tests run.
// Without a time of day it is noon.
QDateTime local(int y, int m, int d, int h = 12, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

ChatMessage user(std::optional<QDateTime> sent = std::nullopt) {
    ChatMessage message(ChatRole::user, QStringLiteral("question"));
    message.sentAt = sent;
    return message;
}

// Replies made here never carry a sent time, so in the day tests they stand for untimed messages.
ChatMessage reply(std::optional<QString> model = std::nullopt) {
    ChatMessage message(ChatRole::model, QStringLiteral("answer"));
    message.model = model;
    return message;
}

// Returns one flag per message, in order, so an expected list lines up with the messages of its
// case.
std::vector<bool> dividers(const MessageList &messages) {
    std::vector<bool> shown;
    for (std::size_t i = 0; i < messages.size(); ++i)
        shown.push_back(dayStartingAt(messages, i).has_value());
    return shown;
}

}  // namespace

// The first case shows that the calendar day counts, not the time elapsed: 23:50 and 0:10 are
// twenty minutes apart and both start a day, while 8:00 follows 0:10 on the same date and starts
// none. The third case has untimed messages between 12:00 and 18:00 on March 1, and the later one
// still starts no day.
TEST(MessageDividers, ADayStartsAtItsFirstTimedMessage) {
    struct Case {
        const char *name;
        MessageList messages;
        std::vector<bool> expected;
    } cases[] = {
        {"across midnight",
         {user(local(2025, 12, 16, 23, 50)), reply(), user(local(2025, 12, 17, 0, 10)), reply(),
          user(local(2025, 12, 17, 8))},
         {true, false, true, false, false}},
        {"new year", {user(local(2025, 12, 31, 23)), reply(), user(local(2026, 1, 1, 9))}, {true, false, true}},
        {"untimed messages neither start nor separate days",
         {user(), user(local(2025, 3, 1)), user(), reply(), user(local(2025, 3, 1, 18)), user(local(2025, 3, 2))},
         {false, true, false, false, false, true}},
        {"no times at all", {user(), reply()}, {false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dividers(c.messages), c.expected) << c.name;
    // Index 5 in a list of one message must give none instead of reading past the end.
    EXPECT_FALSE(dayStartingAt({user(local(2025, 3, 1))}, 5));
}

TEST(MessageDividers, DaysAreLocalDays) {
    // 15:30 and 16:30 UTC share a day in UTC but not in Taipei, where midnight falls between them.
    const MessageList messages{user(QDateTime(QDate(2025, 12, 16), QTime(15, 30), Qt::UTC)),
                               user(QDateTime(QDate(2025, 12, 16), QTime(16, 30), Qt::UTC))};
    {
        // Each zone object has its own block, so the first is destroyed before the second is
        // created.
        LocalTimeZone zone("UTC");
        EXPECT_EQ(dividers(messages), (std::vector<bool>{true, false}));
    }
    {
        // Taipei is eight hours ahead of UTC, so the same two instants read 23:30 on the 16th and
        // 00:30 on the 17th, and the second message starts a day too.
        LocalTimeZone zone("Asia/Taipei");
        EXPECT_EQ(dividers(messages), (std::vector<bool>{true, true}));
        EXPECT_FALSE(isSameDay(*messages[0].sentAt, *messages[1].sentAt));
    }
}

// Index 4 is the user message before the first model-b reply at index 5, so the switch belongs to
// 4 and index 5 stays empty. Index 8 is a reply directly after another reply, with no user message
// between them to carry the switch, so it shows model-c itself.
TEST(MessageDividers, ModelSwitchStandsAboveTheUserMessageThatLedToIt) {
    const MessageList messages{user(), reply("model-a"), user(),           reply("model-a"), user(), reply("model-b"),
                               user(), reply("model-b"), reply("model-c"), user(),           reply()};
    std::vector<std::optional<QString>> shown;
    for (std::size_t i = 0; i < messages.size(); ++i)
        shown.push_back(modelSwitchAt(messages, i));
    const std::vector<std::optional<QString>> expected{
        std::nullopt, std::nullopt,  // the first reply never shows one
        std::nullopt, std::nullopt,  // A again
        "model-b",    std::nullopt,  // above the user message, not the reply
        std::nullopt, std::nullopt,  // B again
        "model-c",                   // a reply after a reply carries its own
        std::nullopt, std::nullopt,  // a reply without a model id
    };
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(modelSwitchAt({reply("model-a")}, 0)) << "a first reply at index 0";
    EXPECT_FALSE(modelSwitchAt({user()}, 0)) << "a user message without a reply";
}

// The second case is only 65 minutes old but already "Yesterday", because dates are compared and
// not hours. The third shows that "Yesterday" also wins across a change of year, and the last two
// that the year appears only when it differs from the current one.
TEST(MessageTimeLabels, DayLabels) {
    const AppLocalizationsEn en;
    const AppLocalizationsZh zh;
    struct Case {
        QDateTime time;
        QDateTime now;
        QString english;
        QString chinese;
    } cases[] = {
        {local(2025, 3, 2, 8), local(2025, 3, 2, 20), "Today", "今天"},
        {local(2025, 3, 1, 23), local(2025, 3, 2, 0, 5), "Yesterday", "昨天"},
        {local(2024, 12, 31, 22), local(2025, 1, 1, 9), "Yesterday", "昨天"},
        {local(2025, 12, 16, 15, 7), local(2025, 12, 20), "Tue, Dec 16", "12月16日 週二"},
        {local(2024, 12, 16, 15, 7), local(2025, 2, 20), "Mon, Dec 16, 2024", "2024年12月16日 週一"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(messageDayLabel(en, c.time, c.now), c.english);
        EXPECT_EQ(messageDayLabel(zh, c.time, c.now), c.chinese);
    }
}

TEST(MessageTimeLabels, TimeAndFullTime) {
    const AppLocalizationsEn en;
    const AppLocalizationsZh zh;
    const QDateTime time = local(2025, 12, 16, 15, 7);
    EXPECT_EQ(messageTimeLabel(en, time), "3:07 PM");
    EXPECT_EQ(messageTimeLabel(zh, time), "下午3:07");
    EXPECT_EQ(messageTimeLabel(en, local(2025, 12, 16, 9, 30)), "9:30 AM");
    EXPECT_EQ(messageFullTime(en, time), "Tue, Dec 16, 2025 3:07 PM");
    EXPECT_EQ(messageFullTime(zh, time), "2025年12月16日 週二 下午3:07");
    // A saved message's time is read as an instant and shown in the local zone.
    LocalTimeZone zone("Asia/Taipei");
    // 07:07 UTC is 15:07 in Taipei. In the next check 23:07 UTC becomes 07:07 on the 17th, so the
    // date and weekday must move along with the hour.
    EXPECT_EQ(messageTimeLabel(en, QDateTime(QDate(2025, 12, 16), QTime(7, 7), Qt::UTC)), "3:07 PM");
    EXPECT_EQ(messageFullTime(zh, QDateTime(QDate(2025, 12, 16), QTime(23, 7), Qt::UTC)),
              "2025年12月17日 週三 上午7:07");
}

// Part seconds are cut off, not rounded, so 900 ms gives "0s". From 60 seconds on, the seconds are
// padded to two digits (125 s is 2 * 60 + 5, "2m 05s"), and minutes run on past an hour without an
// hours part.
TEST(FormatDuration, WholeSecondsThenMinutes) {
    using namespace std::chrono;
    const std::pair<milliseconds, QString> cases[] = {
        {900ms, "0s"}, {59s, "59s"}, {60s, "1m 00s"}, {125s, "2m 05s"}, {3600s, "60m 00s"}, {75s, "1m 15s"},
    };
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(formatDuration(duration), text) << duration.count();
}
