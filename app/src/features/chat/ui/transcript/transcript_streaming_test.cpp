// The transcript following the real chat controller: a long chat read from the store on disk, and
// a reply streamed by the loopback server at 50 chunks a second.
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/transcript/transcript.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

TEST(TranscriptStreaming, AStreamedReplyMeasuresOnlyItsOwnRow) {
    ChatScope scope;
    Conversation seeded = scope.chatOf(QStringLiteral("1767225600000000"));
    for (int i = 0; i < 2000; ++i)
        seeded.messages.push_back(ChatMessage(i % 2 == 0 ? ChatRole::user : ChatRole::model,
                                              QStringLiteral("Message %1 of a long chat.").arg(i)));
    scope.seed({seeded});
    QList<QByteArray> pieces{anthropicStart(), anthropicTextStart()};
    for (int chunk = 0; chunk < 60; ++chunk)
        pieces.append(anthropicTextDelta(chunk % 15 == 14 ? QStringLiteral("\n\n") : QStringLiteral("word ")));
    pieces.append(eventOf({{"type", "content_block_stop"}, {"index", 0}}));
    pieces.append(anthropicEnd("end_turn"));
    scope.server.enqueue(ScriptedResponse::sse(pieces, 20));

    ChatController &chats = scope.start();
    Transcript transcript(nullptr, {});
    transcript.resize(900, 700);
    transcript.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transcript));
    QObject::connect(&chats, &ChatController::changed, &transcript, [&] { transcript.setChatState(chats.state()); });
    chats.select(seeded.id);
    ASSERT_TRUE(waitUntil([&] { return transcript.list()->isAttached() && transcript.list()->rowCount() == 2000; }));
    transcript.list()->layOutNow();
    TranscriptList &list = *transcript.list();
    EXPECT_DOUBLE_EQ(list.offset(), list.maxExtent());
    EXPECT_LT(list.measuredCount(), 60) << "only the rows near the end";

    // The home page keeps a following view at the end; here the test does.
    QObject::connect(&list, &TranscriptViewport::metricsChanged, &list, [&] { list.jumpTo(list.maxExtent()); });
    int lastRowUpdates = 0;
    QObject::connect(&chats, &ChatController::entryUpdated, &list,
                     [&](const QString &, qsizetype index) { lastRowUpdates += index == 2001; });
    const qint64 measuredBefore = list.measuredCount();
    SendOptions options;
    options.conversationId = seeded.id;
    runTask(chats.send(QStringLiteral("Tell me more."), options));
    list.layOutNow();

    ASSERT_EQ(list.rowCount(), 2002);
    EXPECT_TRUE(list.isMeasured(2001));
    EXPECT_GT(lastRowUpdates, 5);
    // Each update of the reply measures its row once at most; the new rows and the row above them
    // (its last-row flag changed) add a handful.
    EXPECT_LE(list.measuredCount() - measuredBefore, lastRowUpdates + 8);
    for (qsizetype row = 0; row < 1900; ++row)
        ASSERT_FALSE(list.isBuilt(row)) << row;
}
