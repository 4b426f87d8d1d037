// Restore points found in a chat's messages: before each question whose reply changed files, and at
// the reply's later rounds that changed files, each listing the files changed up to the next point.
#include "features/chat/restore_point.h"

#include <gtest/gtest.h>

#include "features/chat/restore_test_support.h"

namespace pelto {
namespace {

using restore_testing::fileChange;
using restore_testing::replyWith;

ChatMessage question(const char *text) { return ChatMessage(ChatRole::user, QString::fromUtf8(text)); }

// "index round: files" for each point.
QStringList outline(const std::vector<RestorePoint> &points) {
    // One text line per point makes a failed comparison readable; a star marks a file that the
    // reply created.
    QStringList lines;
    for (const RestorePoint &point : points) {
        QStringList files;
        for (const ChangedFile &file : point.files)
            files.append(file.path + (file.created ? QStringLiteral("*") : QString()));
        lines.append(QStringLiteral("%1 %2: %3").arg(point.messageIndex).arg(point.round).arg(files.join(u',')));
    }
    return lines;
}

// In the first reply, round 1 is the first that changed files, so it belongs to the point before
// the question, and rounds 3, 4 and 5 become checkpoints. Round 2 only reads and gives none. File
// a is starred in round 1, where it had no earlier text, but not in round 4.
TEST(RestorePointTest, PointsAndCheckpointsOfEachReply) {
    ToolCall readOnly;
    readOnly.request = Json::parse(R"({"toolRequest":{"name":"readFile"}})");
    readOnly.round = 2;
    readOnly.output = Json::object();
    // With its round removed, this call must land beside f in the point before the question.
    ToolCall unnumbered = fileChange("g", QStringLiteral("g"), 0);
    unnumbered.round.reset();
    const MessageList messages{
        question("Five rounds"),
        replyWith({fileChange("a", std::nullopt, 1), readOnly, fileChange("b", QStringLiteral("b"), 3),
                   fileChange("a", QStringLiteral("a"), 4), fileChange("c", QStringLiteral("c"), 5)}),
        question("Only reads"),
        replyWith({readOnly}),
        question("Failed and declined"),
        replyWith({fileChange("d", QStringLiteral("d"), 0, 1, 1, R"({"error":"disk full"})"),
                   fileChange("e", QStringLiteral("e"), 1, 1, 1, R"({"declined":true})")}),
        question("No rounds"),
        replyWith({fileChange("f", QStringLiteral("f"), 0), unnumbered}),
        question("Unanswered"),
    };
    // Questions sit at even indexes and replies at odd ones, hence 0 and 1 for the first pair and
    // 6 for the fourth. Failed and declined changes leave no point, nor does the last question,
    // which has no message after it.
    EXPECT_EQ(outline(RestorePoint::inMessages(messages)),
              (QStringList{"0 0: a*", "1 3: b", "1 4: a", "1 5: c", "6 0: f,g"}));
    const std::vector<RestorePoint> points = RestorePoint::inMessages(messages);
    EXPECT_EQ(points[1].prompt, QStringLiteral("Five rounds"));
    EXPECT_TRUE(points[1].checkpoint());
    EXPECT_FALSE(points[0].checkpoint());
}

// The pairs at 0 and 1 have the wrong roles; the one at 2 matches, so "Twice" gets the point and
// "Then" gets none.
TEST(RestorePointTest, AReplyWithoutAQuestionBeforeItGivesNoPoint) {
    const MessageList messages{replyWith({fileChange("a", QStringLiteral("a"), 0)}), question("Then"),
                               question("Twice"), replyWith({fileChange("b", QStringLiteral("b"), 0)})};
    EXPECT_EQ(outline(RestorePoint::inMessages(messages)), QStringList{"2 0: b"});
}

}  // namespace
}  // namespace pelto
