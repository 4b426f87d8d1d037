/*
 * Drives the transcript and its smaller parts with made-up chats, and checks what they measure,
 * build and show and what clicks and keys lead to. Tests of the whole transcript wrap a chat in a
 * state snapshot, hand it to a window on screen and lay out at once, because positions are read
 * right afterwards. Counters of measured and built rows stand in for speed: they show that long
 * chats and streamed replies touch few rows. Tests of single parts make the element alone and call
 * it directly. The motion flags and the clipboard are shared by the process, so tests that use
 * them set them first.
 */
#include "features/chat/ui/transcript/transcript.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "features/chat/ui/message/inline_row.h"
#include "features/chat/ui/message/message_editor.h"
#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/message/model_message_parts.h"
#include "features/chat/ui/message/reply_markdown.h"
#include "features/chat/ui/message/reply_quote_scope.h"
#include "features/chat/ui/message/user_message.h"
#include "features/chat/ui/transcript/branch_switcher_element.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "features/chat/ui/transcript/jump_to_latest_button.h"
#include "features/chat/ui/transcript/message_error_element.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/text_block_element.h"
#include "features/chat/ui/transcript/typing_indicator.h"
#include "shared/theme/app_theme.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::waitUntil;

namespace {

// A chat of `count` messages, user and model in turn, with a few lines each.
Conversation chatOf(int count, const QString &id = QStringLiteral("1")) {
    Conversation chat;
    chat.id = id;
    for (int i = 0; i < count; ++i) {
        // Even indices are the user's, so an even count ends with a model reply: chatOf(4) ends
        // with Answer 3.
        const bool user = i % 2 == 0;
        ChatMessage message(
            user ? ChatRole::user : ChatRole::model,
            user ? QStringLiteral("Question %1?").arg(i)
                 : QStringLiteral("Answer %1, which runs over a few words.\nAnd a second paragraph.").arg(i));
        chat.messages.push_back(std::move(message));
    }
    return chat;
}

ChatState stateOf(Conversation chat, bool generating = false) {
    ChatState state;
    // Taken out before the chat is moved into the snapshot, since the moved-from chat can't be
    // relied on to keep its id.
    const QString id = chat.id;
    state.conversations.push_back(std::make_shared<const Conversation>(std::move(chat)));
    state.selectedId = id;
    if (generating)
        state.generatingIds = state.generatingIds.with(id);
    return state;
}

// The transcript in a window of its own, the size of a small app window.
struct Shown {
    TranscriptActions actions;
    std::unique_ptr<Transcript> transcript;
    // Chat ids in the order in which Retry was called for them.
    std::vector<QString> retried;

    explicit Shown(QSize size = {900, 700}) {
        // The callback holds this object's address, so a Shown must stay where it was made and not
        // be moved.
        actions.onRetry = [this](const QString &id) { retried.push_back(id); };
        transcript = std::make_unique<Transcript>(nullptr, actions);
        transcript->resize(size);
        transcript->show();
        // A constructor can't use the ASSERT macros, which return from the function, so a window
        // that fails to appear is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(transcript.get()));
    }
    TranscriptList &list() const { return *transcript->list(); }
    // Lays out at once, so row positions and counters can be read on the next line without running
    // the event loop.
    void show(const ChatState &state) {
        transcript->setChatState(state);
        list().layOutNow();
    }
};

}  // namespace

// The row count covers all 5000 messages although few are measured, and the list still has to
// stand exactly at its end.
TEST(Transcript, OpensALongChatAtItsEndMeasuringOnlyRowsNearTheScreen) {
    Shown shown;
    shown.show(stateOf(chatOf(5000)));
    TranscriptList &list = shown.list();
    ASSERT_EQ(list.rowCount(), 5000);
    EXPECT_DOUBLE_EQ(list.offset(), list.maxExtent());
    const QRect last = list.rowRect(4999);
    EXPECT_LE(last.bottom(), list.height());
    EXPECT_GT(last.bottom(), list.height() - 100) << "the newest message sits at the bottom";
    // Rows measured: those within one viewport of the screen, nothing from the history above.
    const qreal viewport = list.height();
    // Row rectangles are relative to the visible list, so a negative bottom lies above the screen.
    // With a list 700 high, a measured row may end at -701 but not at -702.
    qsizetype measured = 0;
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        if (list.isMeasured(row)) {
            ++measured;
            EXPECT_GE(list.rowRect(row).bottom(), -viewport - 1) << row;
        }
    EXPECT_GT(measured, 3);
    EXPECT_LT(measured, 60);
    EXPECT_LE(list.builtCount(), 60 + 40);
}

// Scrolls from the end to the top in steps of 250. Rows come into reach unmeasured, and measuring
// them changes the heights above the screen, so the list must make up for the difference or the
// text being read would jump.
TEST(Transcript, ScrollingUpMeasuresRowsAsTheyComeWithoutMovingWhatIsShown) {
    Shown shown;
    shown.show(stateOf(chatOf(400)));
    TranscriptList &list = shown.list();
    qint64 measured = list.measuredCount();
    int steps = 0;
    // The step limit ends the loop if the offset stops falling; the check for offset 0 after it
    // then fails.
    while (list.offset() > 0 && steps < 2000) {
        ++steps;
        list.jumpTo(list.offset() - 250);
        // A row on screen stays where it is while the rows around it are measured and painted.
        const qsizetype row = qsizetype(list.rowCount() / 2);
        // Picks the first measured row that lies wholly on screen, as a row cut off at an edge may
        // not be measured yet. If there is none, the middle row, 200 of 400, is taken.
        const qsizetype onScreen = [&] {
            for (qsizetype r = 0; r < list.rowCount(); ++r) {
                const QRect rect = list.rowRect(r);
                if (rect.top() >= 0 && rect.bottom() < list.height() && list.isMeasured(r))
                    return r;
            }
            return row;
        }();
        // Read after the jump but before painting and layout, so the comparison leaves out the
        // scroll itself and catches just the shift those two steps would cause.
        const int before = list.rowRect(onScreen).top();
        list.repaint();
        list.layOutNow();
        EXPECT_EQ(list.rowRect(onScreen).top(), before) << "step " << steps;
        // The counter is a running total of measurements and must not fall, even as rows scroll
        // away and give up their elements.
        EXPECT_GE(list.measuredCount(), measured);
        measured = list.measuredCount();
    }
    EXPECT_DOUBLE_EQ(list.offset(), 0);
    EXPECT_TRUE(list.isMeasured(0));
    // Rows far behind gave up their elements: only the screen's and the 40 newest stay.
    qsizetype alive = 0;
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        alive += list.isBuilt(row);
    EXPECT_LE(alive, 40 + 30);
}

TEST(Transcript, TheScrollBarFollowsTheListAndDraggingItScrolls) {
    Shown shown;
    TranscriptList &list = shown.list();
    shown.show(stateOf(chatOf(2)));
    EXPECT_FALSE(list.scrollBar()->isVisible()) << "nothing to scroll";

    // The new id makes this another chat, so the list opens at its end and does not keep the
    // position of the first.
    shown.show(stateOf(chatOf(400, QStringLiteral("2"))));
    QScrollBar *bar = list.scrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), bar->maximum()) << "a chat opens at its end";
    // The list scrolls in fractions while the bar counts whole numbers, so both sides are compared
    // after rounding.
    EXPECT_EQ(bar->maximum(), int(std::round(list.maxExtent())));
    // QRect::right() is the last pixel inside the rectangle, so a bar flush with the edge of a
    // list 900 wide ends at 899.
    EXPECT_EQ(bar->geometry().right(), list.width() - 1);

    // Dragging the thumb to the top moves the list there, measuring rows as they come.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    // The bar is at its maximum, so the press near the bottom catches the thumb. Setting the
    // slider's position while it is held counts as a drag.
    bar->setSliderPosition(0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 3));
    list.layOutNow();
    EXPECT_DOUBLE_EQ(list.offset(), 0);
    EXPECT_TRUE(list.isMeasured(0));

    // A wheel turn moves the thumb with the list.
    QWheelEvent wheel(QPointF(100, 100), list.mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The angle of -120 is one notch downwards. The list stands at 0 by now, so a positive offset
    // can come from this turn alone.
    QApplication::sendEvent(&list, &wheel);
    EXPECT_GT(list.offset(), 0);
    EXPECT_EQ(bar->value(), int(std::round(list.offset())));
}

// The sharp limit is one measurement per token: 50 tokens must add exactly 50, whatever the length
// of the chat above.
TEST(Transcript, AStreamedTokenMeasuresOnlyTheLastRow) {
    Shown shown;
    Conversation chat = chatOf(1000);
    // These two become rows 1000 and 1001. The reply starts empty, as it does before its first
    // token.
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Write a story.")));
    chat.messages.push_back(ChatMessage(ChatRole::model, QString()));
    shown.show(stateOf(chat, true));
    TranscriptList &list = shown.list();
    // Taken after the first layout, so the cost of opening the chat doesn't count against the
    // tokens.
    const qint64 measuredBefore = list.measuredCount();
    const qint64 builtBefore = list.builtCount();
    QString text;
    for (int token = 0; token < 50; ++token) {
        // Every tenth token is a line break, so the text also grows by lines and not just along
        // one.
        text += token % 10 == 9 ? QStringLiteral("\n") : QStringLiteral("word%1 ").arg(token);
        chat.messages.back().text = text;
        shown.show(stateOf(chat, true));
    }
    EXPECT_EQ(list.measuredCount() - measuredBefore, 50);
    EXPECT_EQ(list.builtCount(), builtBefore) << "the row is updated in place";
    MessageRow *row = shown.transcript->messageRow(1001);
    ASSERT_TRUE(row);
    ModelMessage *message = row->modelMessage();
    ASSERT_TRUE(message);
    ASSERT_EQ(message->pieces().size(), 1u);
    // viewOf gives the general view of a piece; the cast makes sure that it is the markdown view,
    // whose counter is needed here.
    auto *reply = dynamic_cast<ReplyMarkdown *>(message->viewOf(message->pieces().front()));
    ASSERT_TRUE(reply);
    // Each token builds only the reply's last block again, never the blocks before it.
    EXPECT_LE(reply->builtBlocks(), 50 + 1);
    EXPECT_TRUE(message->indicator()) << "the activity line shows while generating";
    EXPECT_FALSE(message->statusRow());

    // The message pointer from the streaming phase is used again on purpose: ending the reply
    // swaps the activity line for the status row inside the same view.
    shown.show(stateOf(chat, false));
    EXPECT_FALSE(message->indicator());
    ASSERT_TRUE(message->statusRow());
    EXPECT_TRUE(dynamic_cast<CopyButtonElement *>(message->statusRow()->at(0)));
}

TEST(Transcript, TheErrorRowRetriesWhenClicked) {
    Shown shown;
    Conversation chat = chatOf(4);
    chat.error = QStringLiteral("The model is overloaded.");
    shown.show(stateOf(chat));
    TranscriptList &list = shown.list();
    // Four messages and the error make five rows, so the error has index 4, after the last
    // message.
    ASSERT_EQ(list.rowCount(), 5);
    auto *error = dynamic_cast<MessageErrorElement *>(list.element(4));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text().text(), "The model is overloaded.");
    // Find Retry by its pointer shape, then click it as a user would.
    const QRect row = list.rowRect(4);
    QPoint retry;
    // Searches from the right in steps of 4 and stops at the first point with a hand cursor.
    // cursorAt expects positions within the row, so the row's corner is taken off.
    for (int x = row.right() - 1; x > row.left() && retry.isNull(); x -= 4)
        for (int y = row.top(); y < row.bottom(); y += 4)
            if (error->cursorAt(QPoint(x, y) - row.topLeft()) == Qt::PointingHandCursor) {
                // Moves 6 pixels left and down from the point found, which lies at the edge of the
                // button, so the click lands inside.
                retry = QPoint(x - 6, y + 6);
                break;
            }
    ASSERT_FALSE(retry.isNull());
    QTest::mouseClick(&list, Qt::LeftButton, {}, retry);
    // Waits for the callback, which need not have run by the time the click returns.
    EXPECT_TRUE(waitUntil([&] { return !shown.retried.empty(); }));
    EXPECT_EQ(shown.retried, std::vector<QString>{"1"});

    // An interrupted last reply shows no error row.
    chat.messages.back().interruption = ReplyInterruption{QStringLiteral("The model is overloaded.")};
    // The chat still has its error, but the last reply now carries the interruption itself, so the
    // extra row goes and four remain.
    shown.show(stateOf(chat));
    EXPECT_EQ(list.rowCount(), 4);
}

TEST(Transcript, AnErrorOfTenLinesShowsSixAndCopiesWhole) {
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    MessageErrorElement error(lines.join(u'\n'), [] {});
    // Measuring at a width lays the text out, which comes before asking whether lines were cut
    // off.
    const int sixLines = error.heightForWidth(600);
    MessageErrorElement shortError(QStringLiteral("line 1"), [] {});
    EXPECT_GT(sixLines, shortError.heightForWidth(600));
    EXPECT_TRUE(error.text().elided());
    // The accessor is read-only and selecting needs write access. The element itself isn't const,
    // so the cast is allowed.
    auto &text = const_cast<TextBlockElement &>(error.text());
    text.selectAll();
    EXPECT_EQ(error.selectedText(), lines.join(u'\n'));
}

TEST(Transcript, SelectedTextOfAMessageIsCopiedOrQuotedFromItsMenu) {
    Conversation chat;
    chat.id = QStringLiteral("q");
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Keep the old name working")));
    chat.messages.push_back(ChatMessage(ChatRole::model, QStringLiteral("Done.")));
    Shown shown;
    QStringList quoted;
    new ReplyQuoteScope(shown.transcript.get(), [&quoted](const QString &text) { quoted << text; });
    shown.show(stateOf(chat));
    TranscriptList &list = shown.list();
    // Dragged across the user's message, from where its text begins to where it ends.
    const QRect row = list.rowRect(0);
    QPoint from, to;
    // Goes down until a line shows the text cursor, then walks that line to its end: from keeps
    // the first point and to the last. A found from ends the outer loop, so a second line would
    // not be taken in.
    for (int y = row.top(); y < row.bottom() && from.isNull(); y += 2)
        for (int x = row.left(); x < row.right(); x += 2)
            if (list.element(0)->cursorAt(QPoint(x, y) - row.topLeft()) == Qt::IBeamCursor) {
                if (from.isNull())
                    from = QPoint(x, y);
                to = QPoint(x, y);
            }
    ASSERT_FALSE(from.isNull()) << "the text shows a text cursor";
    // The scan moves in steps of 2 and may start or stop just inside a letter. Widening both ends
    // makes the drag cover the first and last letters.
    from.rx() -= 1;
    to.rx() += 2;
    QTest::mousePress(&list, Qt::LeftButton, {}, from);
    // The move names the left button as held, which is what makes it a drag and not plain
    // hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), list.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&list, &move);
    QTest::mouseRelease(&list, Qt::LeftButton, {}, to);
    QContextMenuEvent context(QContextMenuEvent::Mouse, to, list.mapToGlobal(to));
    QApplication::sendEvent(&list, &context);
    QMenu *menu = list.findChild<QMenu *>();
    ASSERT_NE(menu, nullptr) << "a selection offers its menu";
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"Copy", "Add to composer"}));
    // The last entry is Add to composer, so this goes the way of quoting and leaves the clipboard
    // alone.
    menu->actions().back()->trigger();
    EXPECT_EQ(quoted, QStringList{"Keep the old name working"});
    menu->close();
}

TEST(Transcript, DividersStandAboveTheirRows) {
    Shown shown;
    Conversation chat;
    chat.id = QStringLiteral("1");
    ChatMessage first(ChatRole::user, QStringLiteral("Hi"));
    // The one message with a time. The later ones have none and so bring no date divider, which
    // leaves row 0 with Today.
    first.sentAt = QDateTime::currentDateTime();
    ChatMessage replyA(ChatRole::model, QStringLiteral("Hello"));
    replyA.model = QStringLiteral("model-a");
    ChatMessage second(ChatRole::user, QStringLiteral("Again"));
    ChatMessage replyB(ChatRole::model, QStringLiteral("Hello again"));
    replyB.model = QStringLiteral("model-b");
    ChatMessage summarised(ChatRole::user, QStringLiteral("Go on"));
    summarised.contextSummary = ContextSummary{QStringLiteral("We talked."), std::nullopt, std::nullopt};
    chat.messages = {first, replyA, second, replyB, summarised};
    shown.show(stateOf(chat));
    EXPECT_EQ(shown.transcript->messageRow(0)->dividerLabels(), QStringList{"Today"});
    // The first reply has no earlier model to differ from, so naming a model isn't enough for a
    // divider.
    EXPECT_TRUE(shown.transcript->messageRow(1)->dividerLabels().isEmpty());
    // Row 2 is the user's question, and the reply from model-b is row 3. The divider stands above
    // the question so that question and answer stay together.
    EXPECT_EQ(shown.transcript->messageRow(2)->dividerLabels(), QStringList{"Switched to model-b"});
    EXPECT_EQ(shown.transcript->messageRow(4)->dividerLabels(), QStringList{"Earlier messages summarized"});
}

// The index counts from 0 and the label from 1, so index 2 of 3 reads 3/3 and has no next branch.
// Without an action both buttons are off, even in the middle, where a neighbour exists on either
// side.
TEST(Transcript, BranchSwitcherLabelsAndButtons) {
    struct Case {
        qint64 index;
        bool action;
        QString label;
        bool previous, next;
    } cases[] = {
        {0, true, "1/3", false, true},
        {2, true, "3/3", true, false},
        {1, false, "2/3", false, false},  // while the chat runs
    };
    for (const Case &c : cases) {
        BranchSwitcherElement switcher(c.index, 3, c.action ? [](qint64) {} : std::function<void(qint64)>());
        EXPECT_EQ(switcher.label(), c.label);
        EXPECT_EQ(switcher.previousEnabled(), c.previous) << c.label.toStdString();
        EXPECT_EQ(switcher.nextEnabled(), c.next) << c.label.toStdString();
    }
}

TEST(Transcript, ReasoningHeaderAndPreview) {
    Reasoning reasoning;
    // The last two lines are spaces and nothing, so the preview goes back past them to Second
    // idea.
    reasoning.text = QStringLiteral("First idea\nSecond idea\n  \n\n");
    ReasoningView view(reasoning, true);
    EXPECT_EQ(view.headerLabel(), "Thinking…");
    EXPECT_EQ(view.previewLine(), "Second idea") << "blank last lines are passed over";
    view.setExpanded(true);
    EXPECT_EQ(view.previewLine(), "") << "an open view shows the whole text instead";
    // With blank lines alone there is nothing to go back to, and the preview is empty.
    reasoning.text = QStringLiteral(" \n \n");
    view.setExpanded(false);
    view.update(reasoning, true);
    EXPECT_EQ(view.previewLine(), "");
    // No longer streaming but without a duration, so the header can't name a time and falls back
    // to Thoughts.
    view.update(reasoning, false);
    EXPECT_EQ(view.headerLabel(), "Thoughts");
    // 125 seconds are 2 minutes and 5 seconds; the seconds are filled up to two digits, hence 2m
    // 05s.
    reasoning.duration = std::chrono::seconds(125);
    view.update(reasoning, false);
    EXPECT_EQ(view.headerLabel(), "Thought for 2m 05s");
    view.setExpanded(true);
    view.update(reasoning, false);
    EXPECT_TRUE(view.expanded()) << "a new record keeps it open";
}

TEST(Transcript, ActivityExtrasAndTheClockUnderReducedMotion) {
    using namespace std::chrono;
    // The time appears from 3 seconds on, so 2.9 seconds shows the hint alone. The dot stands
    // between two parts, so with neither part the text is empty and not a lone separator.
    struct Case {
        duration<double> elapsed;
        QString detail;
        QString extras;
    } cases[] = {
        {2900ms, "Esc to stop", "Esc to stop"},
        {3s, "Esc to stop", "3s · Esc to stop"},
        {75s, "Esc to stop", "1m 15s · Esc to stop"},
        {1s, "", ""},
    };
    for (const Case &c : cases) {
        ActivityClock clock;
        clock.frameTick(c.elapsed);
        EXPECT_EQ(activityExtras(clock.shownSeconds(), c.detail), c.extras) << c.elapsed.count();
    }

    ActivityClock clock;
    clock.setReduceMotion(false);
    EXPECT_TRUE(clock.frameTickerRunning());
    // Gives the clock 4.2 seconds before the change of mode, a fraction that must not be lost
    // later on.
    clock.frameTick(4200ms);
    clock.setReduceMotion(true);
    EXPECT_FALSE(clock.frameTickerRunning());
    EXPECT_TRUE(clock.secondTimerRunning());
    // With reduced motion the clock moves by whole seconds: 4.2 + 1 = 5.2, shown as 5.
    clock.secondTick();
    EXPECT_EQ(clock.shownSeconds(), 5) << "the seconds go on from where they were";
    clock.setReduceMotion(false);
    // Back in frame mode the new time is added to what was kept: 5.2 + 0.5 = 5.7. The tolerance
    // allows for rounding in the sum.
    clock.frameTick(500ms);
    EXPECT_NEAR(clock.elapsed().count(), 5.7, 1e-9);
}

TEST(Transcript, ActivityLabelLinesAndTooltip) {
    const QString five = QStringLiteral("one\ntwo\nthree\nfour\nfive");
    TypingIndicator retrying(five, QString(), AgentActivity::retrying);
    // Called for its effect: the label needs a width before it can tell whether it was cut off.
    retrying.heightForWidth(600);
    EXPECT_TRUE(retrying.labelText().elided());
    const int fourLines = retrying.heightForWidth(600);
    TypingIndicator thinking(five, QString(), AgentActivity::thinking);
    const int twoLines = thinking.heightForWidth(600);
    EXPECT_GT(fourLines, twoLines);
    // The point lies 12 pixels past the mark, over the label. A cut-off retry label gives its full
    // text there, while the thinking label gives none although it is the same five lines.
    EXPECT_EQ(retrying.toolTipAt(QPoint(TypingIndicator::kMarkSize + 12, 4)), five);
    EXPECT_EQ(thinking.toolTipAt(QPoint(TypingIndicator::kMarkSize + 12, 4)), "");
}

TEST(Transcript, JumpButtonShowsAtOnceUnderReducedMotion) {
    // Set before the button is made; the second flag is the one for reduced motion. Scale and
    // enabled state are then checked without any wait, so an animation would fail the test.
    AppTheme::setMotionFlags(false, true);
    JumpToLatestButton button;
    button.setShown(true);
    EXPECT_EQ(button.scale(), 1);
    EXPECT_TRUE(button.isEnabled());
    button.setShown(false);
    EXPECT_EQ(button.scale(), 0);
    EXPECT_FALSE(button.isEnabled());
    AppTheme::setMotionFlags(false, false);
}

namespace {

// What the clipboard holds, read by another program when the app runs on an X display (the copy
// must reach the system's clipboard), else from the app's own clipboard.
QString clipboardText() {
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    // findExecutable gives an empty string when xclip isn't installed, and the app's own clipboard
    // is read then as well.
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || xclip.isEmpty())
        return QGuiApplication::clipboard()->text();
    QProcess process;
    // start returns at once with the process marked as starting, so the wait below can't take it
    // for finished. A program that fails to start leaves the output empty.
    process.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // The app serves the clipboard from its event loop, so the loop runs while xclip reads.
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

TEST(CopyButton, CopiesExactlyItsTextThenShowsCopiedForTwoSeconds) {
    // The first text has spaces and a line break at its ends, which trimming would lose; the
    // second is empty.
    for (const QString &text : {QStringLiteral("  two lines\nkept as they are \n"), QString()}) {
        // Puts something else on the clipboard first. Without it, a button that did nothing could
        // pass with the empty text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        CopyButton button(text, 18, false);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(button.copied());
        EXPECT_EQ(button.toolTip(), "Copied");
        EXPECT_EQ(clipboardText(), text);
    }
    CopyButtonElement element(QStringLiteral("reply"), 18);
    element.press();
    EXPECT_TRUE(element.copied());
    // One second more than the display time leaves room for a slow timer. The test checks that the
    // mark goes, not the exact moment.
    EXPECT_TRUE(waitUntil([&] { return !element.copied(); }, CopyFeedback::kCopiedMs + 1000));
}

TEST(CopyButton, ARemovedButtonIgnoresTheEndOfItsWait) {
    auto feedback = std::make_unique<CopyFeedback>();
    bool heard = false;
    QObject::connect(feedback.get(), &CopyFeedback::changed, [&] { heard = true; });
    feedback->copy(QStringLiteral("x"));
    // The copy itself may have sent the signal, so the flag is cleared to catch just what comes
    // after the removal.
    heard = false;
    // Destroyed while its wait is still running; the pause below then lasts past the point where
    // that wait would have ended.
    feedback.reset();
    QTest::qWait(CopyFeedback::kCopiedMs + 200);
    EXPECT_FALSE(heard);
}

TEST(Transcript, TheMessageActionsReachTheChatWithTheirMessage) {
    Conversation chat;
    chat.id = QStringLiteral("7");
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Fix the typo.")));
    ChatMessage reply(ChatRole::model, QStringLiteral("One. Two."));
    // The offsets are places in the reply's text: One. is 4 characters long and the whole text 9,
    // so the first edit follows the first sentence and the second stands at the end.
    for (const auto &[round, offset] : {std::pair<qint64, qint64>{1, 4}, {2, 9}}) {
        ToolCall edit;
        edit.request =
            Json{{"toolRequest",
                  {{"ref", "e" + std::to_string(round)}, {"name", "editFile"}, {"input", {{"path", "a.txt"}}}}}};
        edit.output = Json{{"ok", true}};
        edit.offset = offset;
        edit.round = round;
        edit.diff = QStringLiteral("@@ -1 +1 @@\n-a\n+b\n");
        // The content matches the removed line of the diff, so it is the file as it was before the
        // edit, which is what a restore goes back to.
        edit.snapshot = FileSnapshot{QStringLiteral("a.txt"), QStringLiteral("a\n")};
        reply.toolCalls.push_back(edit);
    }
    chat.messages.push_back(reply);

    std::vector<std::tuple<QString, qsizetype, QString, bool>> edits;
    std::vector<std::tuple<QString, qsizetype, std::optional<qint64>>> restores;
    TranscriptActions actions;
    // This is a coroutine, so text is taken by value to live as long as the call. The lists and
    // this function are declared before the transcript and so outlive it.
    actions.onEditMessage = [&](const QString &id, qsizetype index, QString text, bool restore) -> QCoro::Task<bool> {
        edits.emplace_back(id, index, text, restore);
        co_return true;
    };
    actions.onRestoreFiles = [&](const QString &id, qsizetype index, std::optional<qint64> round) {
        restores.emplace_back(id, index, round);
    };
    Transcript transcript(nullptr, actions);
    transcript.resize(900, 700);
    transcript.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transcript));
    transcript.setChatState(stateOf(chat));
    transcript.list()->layOutNow();

    // The checkpoint of round 2 restores to that round of message 1, and the list finds its line.
    MessageRow *replyRow = transcript.messageRow(1);
    ASSERT_TRUE(replyRow && replyRow->modelMessage());
    const std::optional<int> line = replyRow->checkpointTop(2);
    ASSERT_TRUE(line);
    // checkpointTop counts from the top of the row and rowOffset from the top of the list. Adding
    // the row's offset must therefore give the same place as asking the list for round 2 directly.
    EXPECT_EQ(*transcript.list()->rowOffset(1, 2), *transcript.list()->rowOffset(1) + *line);
    auto *checkpoint = dynamic_cast<CheckpointLine *>(replyRow->modelMessage()->column().at(2));
    ASSERT_TRUE(checkpoint);
    // Runs the button's action directly, without a click, so its position on screen plays no part.
    checkpoint->restoreButton().action();
    EXPECT_TRUE(waitUntil([&] { return !restores.empty(); }));
    EXPECT_EQ(restores.front(), std::make_tuple(QString("7"), qsizetype(1), std::optional<qint64>(2)));

    // The user's message edits in place and hands the text on with its index.
    UserMessage *message = transcript.messageRow(0)->userMessage();
    ASSERT_TRUE(message);
    message->startEditing();
    // Editing changes the row's content, so the list is laid out before the editor is looked at.
    transcript.list()->layOutNow();
    ASSERT_TRUE(message->editor());
    ASSERT_TRUE(message->editor()->restoreBox()) << "files changed after this message";
    message->editor()->field()->setPlainText(QStringLiteral("Fix both typos."));
    QTest::keyClick(message->editor()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !edits.empty(); }));
    // The test never touches the restore box, so the true at the end shows that it starts switched
    // on.
    EXPECT_EQ(edits.front(), std::make_tuple(QString("7"), qsizetype(0), QString("Fix both typos."), true));
}
