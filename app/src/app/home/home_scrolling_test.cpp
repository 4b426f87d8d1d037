// Keeping the transcript where the user reads, with replies streamed by the loopback server through
// a real chat controller into the transcript: following within 48 px of the end, the jump
// button past 200 px, the jump to the latest message, another chat opening at its end and bringing
// a message into view.

#include "app/home/home_scrolling.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/transcript/jump_to_latest_button.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using namespace chat_testing;
using namespace testing_support;

// Four short lines: each row is several lines high.
QString rowText(int i) { return QStringLiteral("Message %1\nsecond line\nthird line\nfourth line").arg(i); }

// A reply of `lines` lines, each line its own streamed chunk, 5 ms apart.
ScriptedResponse longAnswer(int lines) {
    // The text deltas must lie between the start events and the block's stop, the order in which a
    // streamed message arrives.
    QList<QByteArray> events = {anthropicStart(), anthropicTextStart()};
    for (int i = 0; i < lines; ++i)
        events << anthropicTextDelta(QStringLiteral("Line %1 of the answer\n").arg(i));
    events << eventOf({{"type", "content_block_stop"}, {"index", 0}}) << anthropicEnd("end_turn");
    return ScriptedResponse::sse(events, 5);
}

// A real controller, transcript and scrolling object on a 600 by 600 page, with two seeded chats
// of the same length. The constructor returns only once chat 100 is loaded and resting at its end,
// so each test begins from a following state.
struct Scrolled {
    ChatScope scope;
    ChatController *chats = nullptr;
    QWidget page;
    Transcript *transcriptView = nullptr;
    TranscriptList *transcript = nullptr;
    HomeScrolling *scrolling = nullptr;

    explicit Scrolled(int rows = 100) {
        AppTheme::install(AppTheme::light());
        std::vector<Conversation> seeded;
        for (const QString id : {QStringLiteral("100"), QStringLiteral("200")}) {
            Conversation chat = scope.chatOf(id);
            // Even rows are the user's and odd ones the model's, so with 100 rows the last, 99, is
            // a reply.
            for (int i = 0; i < rows; ++i)
                chat.messages.push_back(ChatMessage(i % 2 ? ChatRole::model : ChatRole::user, rowText(i)));
            seeded.push_back(chat);
        }
        scope.seed(seeded);
        chats = &scope.start();
        page.resize(600, 600);
        transcriptView = new Transcript(nullptr, {}, &page);
        transcriptView->setGeometry(0, 0, 600, 600);
        transcript = transcriptView->list();
        // Connected before HomeScrolling is built, because slots run in the order they were
        // connected: the transcript has the new state by the time the scrolling reacts to it.
        QObject::connect(chats, &ChatController::changed, transcriptView,
                         [this] { transcriptView->setChatState(chats->state()); });
        scrolling = new HomeScrolling(&page, *chats);
        scrolling->attach(transcript);
        page.show();
        open(QStringLiteral("100"));
    }
    void open(const QString &id) {
        chats->select(id);
        runTask(chats->loadMessages(id));
        // 6000 px is ten viewports, enough for the tests' jumps of up to 5000 px from the end.
        EXPECT_TRUE(waitUntil([this] { return transcript->isAttached() && transcript->maxExtent() > 6000; }));
        EXPECT_TRUE(waitUntil([this] { return transcript->offset() == transcript->maxExtent(); }))
            << "a chat opens at its end";
        // Lets jumps that are still queued run out, so they cannot disturb the first scroll of a
        // test.
        QTest::qWait(50);
    }
    // Not cut off at 0, unlike the scrolling's own gap, so a position past the end would show as
    // negative.
    qreal gap() const { return transcript->maxExtent() - transcript->offset(); }
    void reply(int lines) {
        // The answer has to be waiting at the server before the send asks for it.
        scope.server.enqueue(longAnswer(lines));
        runTask(chats->send(QStringLiteral("Go on."), SendOptions{{}, chats->state().selectedId, {}, {}}));
        // The last chunk's jump to the end is queued, so it needs a moment after the send
        // completes.
        QTest::qWait(20);
    }
};

TEST(HomeScrolling, FollowsAStreamedReplyWithin48PxButNotFrom49) {
    Scrolled view;
    // 48 is the last gap that still counts as the end, and 49 below is the first that does not.
    view.transcript->jumpTo(view.transcript->maxExtent() - 48);
    EXPECT_TRUE(view.scrolling->stickToBottom());
    const qreal before = view.transcript->maxExtent();
    view.reply(12);
    // Growth beyond 200 px makes the next checks tell something: without following, the gap would
    // be large enough for the button.
    EXPECT_GT(view.transcript->maxExtent(), before + 200);
    EXPECT_EQ(view.gap(), 0) << "the reply was followed to its end";
    EXPECT_FALSE(view.scrolling->showJumpToLatest());

    view.transcript->jumpTo(view.transcript->maxExtent() - 49);
    EXPECT_FALSE(view.scrolling->stickToBottom());
    const qreal stayed = view.transcript->offset();
    // This send goes straight to the controller and nobody calls follow(), so the flag stays off
    // and the view must not move.
    view.reply(12);
    EXPECT_EQ(view.transcript->offset(), stayed) << "the transcript stays where the user reads";
    EXPECT_GT(view.gap(), 200);
    EXPECT_TRUE(view.scrolling->showJumpToLatest());
    EXPECT_TRUE(view.transcript->jumpButton()->shown());

    // Scrolling back within reach turns following on and the button off.
    view.transcript->jumpTo(view.transcript->maxExtent() - 10);
    EXPECT_TRUE(view.scrolling->stickToBottom());
    EXPECT_FALSE(view.transcript->jumpButton()->shown());
}

TEST(HomeScrolling, TheButtonShowsOnlyPast200PxBelow) {
    Scrolled view;
    // The limit is strict: a gap of exactly 200 keeps the button hidden, and one pixel more shows
    // it.
    view.transcript->jumpTo(view.transcript->maxExtent() - 200);
    EXPECT_FALSE(view.scrolling->showJumpToLatest());
    view.transcript->jumpTo(view.transcript->maxExtent() - 201);
    EXPECT_TRUE(view.scrolling->showJumpToLatest());
}

TEST(HomeScrolling, AJumpFromFarFirstLandsAScreenShortThenGlides) {
    Scrolled view;
    // Rows measured on the way replace estimated heights, so the end is read at each step.
    struct Step {
        qreal offset;
        qreal end;
    };
    std::vector<Step> steps;
    // Records every scroll together with the end at that moment, as comparing with a later end
    // would give a wrong distance.
    QObject::connect(view.transcript, &TranscriptViewport::scrolled, &view.page, [&] {
        steps.push_back({view.transcript->offset(), view.transcript->maxExtent()});
    });
    // 5000 is well over two viewports (1200), so the jump takes the path with a first landing.
    view.transcript->jumpTo(view.transcript->maxExtent() - 5000);
    // Drops the step made by the test's own jump, so the first entry is the code's first move.
    steps.clear();
    QElapsedTimer clock;
    clock.start();
    emit view.transcript->jumpToLatestClicked();
    ASSERT_TRUE(waitUntil([&] { return view.gap() == 0 && view.scrolling->stickToBottom(); }));
    // At least the landing, one frame of the glide and the arrival.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_NEAR(steps.front().end - steps.front().offset, 600, 1) << "first one viewport above the end";
    EXPECT_EQ(steps.back().offset, steps.back().end);
    EXPECT_GT(steps[1].offset, steps.front().offset);
    EXPECT_LT(steps[1].offset, steps[1].end) << "then animated, not jumped";
    EXPECT_GE(clock.elapsed(), 250) << "the glide takes its 300 ms";

    // From a short way off there is no first jump; under reduced motion it is one jump.
    view.transcript->jumpTo(view.transcript->maxExtent() - 700);
    const qreal shortWay = view.transcript->offset();
    steps.clear();
    emit view.transcript->jumpToLatestClicked();
    ASSERT_TRUE(waitUntil([&] { return view.gap() == 0; }));
    EXPECT_GT(steps.front().offset, shortWay);
    EXPECT_GT(steps.size(), 2u);

    AppTheme::setMotionFlags(false, true);
    view.transcript->jumpTo(view.transcript->maxExtent() - 5000);
    steps.clear();
    emit view.transcript->jumpToLatestClicked();
    // No wait is needed: under reduced motion the coroutine jumps before it first suspends, so the
    // step is recorded while the signal is still being emitted.
    ASSERT_EQ(steps.size(), 1u) << "at once under reduced motion";
    EXPECT_EQ(steps.front().offset, steps.front().end);
    // The flags are shared by the whole process and would carry over into later tests.
    AppTheme::setMotionFlags(false, false);
}

TEST(HomeScrolling, AnotherChatOpensAtItsEndAndFollows) {
    Scrolled view;
    // Leaves the first chat far from its end, so following can only come back through the change
    // of chat.
    view.transcript->jumpTo(100);
    EXPECT_FALSE(view.scrolling->stickToBottom());
    view.open(QStringLiteral("200"));
    EXPECT_TRUE(view.scrolling->stickToBottom());
    EXPECT_FALSE(view.scrolling->showJumpToLatest());
}

TEST(HomeScrolling, ShowMessageBringsTheRowInAndHighlightsItForAMoment) {
    Scrolled view;
    AppTheme::setMotionFlags(false, true);
    const QString chat = QStringLiteral("100");
    runTask(view.scrolling->showMessage(chat, 40));
    // Read after the move, because rows measured on the way may have shifted this one.
    const qreal top = *view.transcript->rowOffset(40);
    EXPECT_EQ(view.transcript->offset(), top - 0.15 * 600) << "its top at 15 % of the viewport";
    EXPECT_EQ(view.transcript->highlightedMessage(), 40);
    EXPECT_FALSE(view.scrolling->stickToBottom());
    EXPECT_TRUE(view.scrolling->showJumpToLatest());

    // Row 0 would need an offset of 0 - 90, which is held at the start; row 99 is held at the end
    // in the same way.
    runTask(view.scrolling->showMessage(chat, 0));
    EXPECT_EQ(view.transcript->offset(), 0) << "the first message: the start";
    runTask(view.scrolling->showMessage(chat, 99));
    EXPECT_EQ(view.transcript->offset(), view.transcript->maxExtent()) << "the last message: the end";
    EXPECT_EQ(view.scrolling->highlightedMessage(), 99);

    // Another chat, or an index outside the chat, does nothing.
    view.transcript->jumpTo(500);
    runTask(view.scrolling->showMessage(QStringLiteral("200"), 3));
    // One past the last index, 99.
    runTask(view.scrolling->showMessage(chat, 100));
    runTask(view.scrolling->showMessage(chat, -1));
    EXPECT_EQ(view.transcript->offset(), 500);
    AppTheme::setMotionFlags(false, false);

    // The wait of up to 3 s leaves slack over the 1.4 s timer.
    EXPECT_TRUE(waitUntil([&] { return !view.transcript->highlightedMessage(); }, 3000))
        << "the highlight goes after 1.4 s";
    EXPECT_EQ(view.scrolling->messageKey(chat, 3), view.scrolling->messageKey(chat, 3));
    const QString key = view.scrolling->messageKey(chat, 3);
    // Asking for another chat empties the kept keys. Here row 3 was "message 0", this call takes
    // "message 1", and the next one for the first chat gives "message 2".
    view.scrolling->messageKey(QStringLiteral("200"), 3);
    EXPECT_NE(view.scrolling->messageKey(chat, 3), key) << "another chat's keys are new";
}

}  // namespace
}  // namespace pelto
