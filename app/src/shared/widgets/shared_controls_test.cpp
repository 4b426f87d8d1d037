/*
 * Drives the shared widgets and text helpers through their public interface, mostly by sending
 * synthetic key, mouse and hover events and then reading back state, geometry or painted pixels.
 * Rules with many inputs are checked as tables, looping over small Case structs whose values
 * appear in the failure messages. Results that arrive later, from coroutines, timers or
 * animations, are polled with waitUntil instead of being read at once. Some state is shared by the
 * whole process, such as the theme, the motion flags, the tooltip and the current toast, so a test
 * that touches it can influence the ones that run after it.
 */
#include "shared/theme/app_theme.h"
#include "shared/theme/focus_ring.h"
#include "shared/widgets/balanced_text.h"
#include "shared/widgets/bar_icon_buttons.h"
#include "shared/widgets/confirm_destructive.h"
#include "shared/widgets/content_unavailable.h"
#include "shared/widgets/delayed_progress.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/image_viewer.h"
#include "shared/widgets/image_viewer_tap_target.h"
#include "shared/widgets/markdown_image_builder.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/quick_pick_dialog.h"
#include "shared/widgets/raised_center.h"
#include "shared/widgets/resize_handle.h"
#include "shared/widgets/reveal_row.h"
#include "shared/widgets/segmented_buttons.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/typed_ahead.h"
#include "testing/wait.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace pelto;
using testing_support::waitUntil;

namespace {

// Holds the values of a key event instead of the event itself, because Qt 6 doesn't let outside
// code copy a QKeyEvent and a table of cases has to copy its rows. event() builds a new one on
// each call and returns it without a copy.
struct Key {
    QEvent::Type type;
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
    bool repeat;
    QKeyEvent event() const { return QKeyEvent(type, key, modifiers, text, repeat); }
};

// Builds presses only; a release has to be spelled out as a braced Key, as the last case of the
// TypedAhead table does.
Key press(int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    return {QEvent::KeyPress, key, text, modifiers, repeat};
}

// Encodes a plain image to PNG in memory, so no test depends on a file on disk. Width and height
// differ (8 by 6) so that a mix-up of the two would show where the size is checked.
QByteArray pngBytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into bytes through the pointer, so bytes has to be declared first
    // and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// ---- TypedAhead ---------------------------------------------------------------------------------

TEST(TypedAhead, CountsOnlyPrintableKeysWithoutControl) {
    // counted is what pending() must return after this one event reaches a new TypedAhead.
    struct Case {
        Key key;
        int counted;
    };
    // Text and modifiers both matter. Ctrl+A arrives with the control character 1, but Ctrl+V here
    // carries a printable "v", so looking at the text alone would count it. Return, Tab and Delete
    // do carry text, yet it is the control characters 13, 9 and 127, so a check for non-empty text
    // would not be enough either.
    const QList<Case> cases = {
        {press(Qt::Key_A, "a"), 1},
        {press(Qt::Key_A, "A", Qt::ShiftModifier), 1},
        {press(Qt::Key_A, "a", Qt::NoModifier, true), 1},  // key repeat
        {press(Qt::Key_Space, " "), 1},
        {press(Qt::Key_A, "\x01", Qt::ControlModifier), 0},
        {press(Qt::Key_V, "v", Qt::ControlModifier), 0},
        {press(Qt::Key_V, "v", Qt::MetaModifier), 0},
        {press(Qt::Key_Return, "\r"), 0},
        {press(Qt::Key_Tab, "\t"), 0},
        {press(Qt::Key_Delete, QString(QChar(127))), 0},
        {press(Qt::Key_Left, QString()), 0},
        {{QEvent::KeyRelease, Qt::Key_A, "a", Qt::NoModifier, false}, 0},
    };
    for (const Case &c : cases) {
        // A new instance for each case keeps the count of one key out of the next.
        TypedAhead typed;
        typed.keyDown(c.key.event());
        EXPECT_EQ(typed.pending(), c.counted) << c.key.key << " " << c.key.text.toStdString();
    }
}

TEST(TypedAhead, TextChangesConsumePendingKeys) {
    TypedAhead typed;
    // Sets the baseline length to 0. Without it the paste below would be the first text seen,
    // would only set the baseline and would leave the 3 keys pending.
    typed.textChanged("");
    for (int i = 0; i < 3; ++i)
        typed.keyDown(press(Qt::Key_A, "a").event());
    // Taken while 3 keys are pending, so the future has to stay open until that count reaches 0.
    QFuture<void> waiter = typed.settled();
    EXPECT_FALSE(waiter.isFinished());
    typed.textChanged("abcdefghij");  // a paste of 10 characters while 3 keys are pending
    // The text grew by 10 with only 3 keys pending: the count stops at 0 instead of going to -7,
    // and reaching 0 finishes the waiter within the same call, with no event loop in between.
    EXPECT_EQ(typed.pending(), 0);
    EXPECT_TRUE(waiter.isFinished());

    // The baseline is now 10 characters long. With 3 new keys the count runs 3, then 2 after the
    // shorter text, 2 after the same text again, and 1 after the text that is one longer.
    for (int i = 0; i < 3; ++i)
        typed.keyDown(press(Qt::Key_A, "a").event());
    typed.textChanged("abc");  // shorter: still counts one
    EXPECT_EQ(typed.pending(), 2);
    typed.textChanged("abc");  // unchanged: counts nothing
    EXPECT_EQ(typed.pending(), 2);
    typed.textChanged("abcd");
    EXPECT_EQ(typed.pending(), 1);

    // Needs its own instance, since the one above already has a baseline.
    TypedAhead fresh;
    fresh.keyDown(press(Qt::Key_A, "a").event());
    fresh.textChanged("a");  // the first text only sets the baseline
    EXPECT_EQ(fresh.pending(), 1);
}

// With nothing pending the future is finished when it is returned. With a key pending and no text
// change to consume it, the time limit has to finish it, so that a waiter can't hang on a key that
// never becomes text.
TEST(TypedAhead, SettledCompletesAtOnceOrAfterTheLimit) {
    TypedAhead typed;
    EXPECT_TRUE(typed.settled().isFinished());
    typed.keyDown(press(Qt::Key_A, "a").event());
    // Started before settled() is called, so the measured time can't come out shorter than the
    // real wait. The 5 ms of slack below allow for a timer that fires slightly early.
    QElapsedTimer clock;
    clock.start();
    QFuture<void> first = typed.settled();
    QFuture<void> second = typed.settled();
    EXPECT_FALSE(first.isFinished());
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }, 2000));
    EXPECT_GE(clock.elapsed(), TypedAhead::kLimitMs - 5);
    // Read without another wait: the limit has to release every waiter together, not one per
    // timeout. It also drops the pending key, so the next settled() is finished at once.
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(typed.pending(), 0);
    EXPECT_TRUE(typed.settled().isFinished());
}

// ---- BalancedText -------------------------------------------------------------------------------

TEST(BalancedText, OneLineStaysAtFullWidthAndLongerTextShrinksToTheNarrowestSameLineCount) {
    // The same font has to be used for measuring here and for the calls below, or the computed
    // widths would not match the wrapping.
    const QFont font = AppTheme::light().text(TextRole::bodyMedium).font;
    EXPECT_EQ(BalancedText::balancedWidth("Short", font, 300), 300);
    EXPECT_EQ(BalancedText::balancedWidth("Short", font, -1), -1);  // unbounded: shown plainly
    const QString text = "Restore points appear here after the agent changes files in this chat";
    // 70% of the one-line width can't hold the text on one line but leaves ample room for two. Two
    // even lines need only a little over half of the full width, which is why the balanced width
    // must come out more than 20 below the available one.
    const qreal available = QFontMetricsF(font).horizontalAdvance(text) * 0.7;
    const int lines = BalancedText::lineCount(text, font, available);
    ASSERT_EQ(lines, 2);
    const qreal balanced = BalancedText::balancedWidth(text, font, available);
    EXPECT_LT(balanced, available - 20);
    // The result is a whole number of pixels, so laying the text out at an integer widget width
    // can't cut off a fraction and add a line.
    EXPECT_EQ(balanced, std::ceil(balanced));
    EXPECT_EQ(BalancedText::lineCount(text, font, balanced), 2);
    EXPECT_EQ(BalancedText::lineCount(text, font, balanced - 2), 3);  // any narrower adds a line

    // Line breaks make a column of balanced paragraphs.
    BalancedText view("One\nTwo words", font);
    // At 400 each paragraph fits on one line, so the height is two lines, each line height being
    // rounded up before it is doubled.
    EXPECT_EQ(view.heightForWidth(400), 2 * int(std::ceil(QFontMetricsF(font).height())));
}

// ---- DelayedProgress ----------------------------------------------------------------------------

// Chinese wraps at a punctuation mark where it can and between words where it must, never inside
// a word, and breaks a word only when it alone is wider than the line.
TEST(BalancedText, ChineseWrapsAtPunctuationThenBetweenWords) {
    const QFont font = AppTheme::current().text(TextRole::bodyMedium).font;
    const QFontMetricsF metrics(font);
    const QString message = QStringLiteral("對話與其還原點將永久移除。代理程式修改過的檔案會維持現狀。");
    const QString clause = QStringLiteral("代理程式修改過的檔案會維持現狀");
    // The what text only labels failures; available is the line width offered to the wrapping.
    struct Case {
        const char *what;
        QString text;
        qreal available;
    };
    // Widths are taken from the font's own metrics so that the cases keep their meaning in
    // whatever font is installed. At 0.45 of its width the clause needs at least three lines, as
    // two hold only 0.9 of it; the last case has room for three characters and one pixel more.
    const Case cases[] = {
        {"the dialog's sentence", message, metrics.horizontalAdvance(message) * 0.8},
        {"a clause wider than the line", clause, metrics.horizontalAdvance(clause) * 0.45},
        {"a very narrow line", clause, metrics.horizontalAdvance(QStringLiteral("代理程")) + 1},
    };
    for (const Case &c : cases) {
        const QStringList lines = BalancedText::lines(c.text, font, c.available);
        ASSERT_GE(lines.size(), 2) << c.what;
        // Joining the lines must give the input back, so wrapping may neither drop nor insert a
        // character at a break. The half pixel below absorbs fractional character widths.
        EXPECT_EQ(lines.join(QString()), c.text) << c.what;
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.available + 0.5) << c.what;
    }
    // The sentences are 13 and 16 characters long. With characters of equal width, 80% of the 29
    // has room for 23, so plain filling would break inside the second sentence; the break must
    // come earlier, after the first full stop.
    EXPECT_EQ(BalancedText::lines(message, font, cases[0].available),
              QStringList(
                  {QStringLiteral("對話與其還原點將永久移除。"), QStringLiteral("代理程式修改過的檔案會維持現狀。")}));
    // Between words: no line ends inside one of the clause's words.
    for (const QString &line : BalancedText::lines(clause, font, cases[1].available))
        for (const QString &word : {QStringLiteral("修改"), QStringLiteral("檔案"), QStringLiteral("維持")})
            EXPECT_FALSE(line.endsWith(word.left(1))) << line.toStdString();
}

// The delay is checked from both sides: nothing is revealed halfway through it, and something is
// revealed after it. A widget hidden before the delay is over must not be revealed later.
TEST(DelayedProgress, ShowsOnlyAfterTheDelayAndNeverWhenGoneBefore) {
    QWidget host;
    host.show();
    auto *progress = new DelayedProgress(&host);
    progress->show();
    QTest::qWait(DelayedProgress::kDelayMs / 2);
    EXPECT_FALSE(progress->revealed());
    EXPECT_TRUE(waitUntil([progress] { return progress->revealed(); }, 2000));

    auto *early = new DelayedProgress(&host);
    early->show();
    QTest::qWait(100);
    early->hide();
    // Waits past the whole delay, so that a timer left running by hide() would have fired by now
    // and set revealed().
    QTest::qWait(DelayedProgress::kDelayMs + 150);
    EXPECT_FALSE(early->revealed());
    delete early;  // its timer goes with it
    // Runs the event loop once more after the deletion, to give a timer that outlived the widget
    // the chance to fire and show itself as a crash.
    QTest::qWait(50);
}

// ---- revealRow ----------------------------------------------------------------------------------

TEST(RevealRow, MovesTheLeastToBringARowIntoView) {
    // offset is the scroll value before the call and expected the one after it. Row i covers i *
    // 30 to (i + 1) * 30, so row 16 ends at 510, and 510 - 200 = 310 is the smallest offset that
    // shows all of it.
    struct Case {
        int offset, index, expected;
    };
    // Rows of 30 px, 200 px visible.
    const QList<Case> cases = {
        {0, 3, 0},       // fully visible: stays
        {0, 6, 10},      // 180…210 is 10 px below the view: moves by exactly that
        {300, 2, 60},    // above: its top goes to the top
        {300, 10, 300},  // exactly at the top: stays
        {300, 16, 310},  // bottom edge at 510
    };
    for (const Case &c : cases) {
        QScrollBar scroll(Qt::Vertical);
        // The range has to be set before the value, because setValue clamps to it: within the
        // default range of 0 to 99 an offset of 300 would turn into 99. The page step plays the
        // part of the visible height.
        scroll.setRange(0, 1000);
        scroll.setPageStep(200);
        scroll.setValue(c.offset);
        revealRow(&scroll, c.index, 30);
        EXPECT_EQ(scroll.value(), c.expected) << c.offset << " " << c.index;
    }
    revealRow(nullptr, 3, 30);  // not attached: nothing happens
}

// ---- ResizeHandle -------------------------------------------------------------------------------

TEST(ResizeHandle, ReportsMovementAlongItsAxisAndItsState) {
    // These flags apply to the whole process, so the last line of the test sets both to false to
    // keep this value out of later tests.
    AppTheme::setMotionFlags(false, true);
    QList<qreal> moves;
    QStringList order;
    int doubleTaps = 0;
    QWidget host;
    // Declared ahead of its creation because the end callback captures the variable by reference
    // and reads it when a drag ends, by which time it points to the handle.
    ResizeHandle *handle = nullptr;
    handle = new ResizeHandle(
        ResizeHandle::Axis::horizontal, [&](qreal d) { moves << d; },
        [&] { order << (handle->dragging() ? "end while dragging" : "end"); }, [&] { ++doubleTaps; }, &host);
    handle->setGeometry(100, 0, 5, 300);
    host.resize(300, 300);
    host.show();
    EXPECT_EQ(handle->width(), 5);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(handle->lineThickness(), 1);
    EXPECT_EQ(handle->lineColor(), AppTheme::current().scheme().outlineVariant);
    // The press only sets the starting point at x = 2; it reports no movement but already doubles
    // the line thickness.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(2, 100));
    EXPECT_TRUE(handle->dragging());
    EXPECT_EQ(handle->lineThickness(), 2);
    // Local x runs 2, 12, 7, giving steps of 10 and -5, each measured from the previous position
    // and not from the press. Local y jumps from 100 to 140 and 10 and must leave no trace. The
    // callback only records, so the handle itself stays where it is.
    QTest::mouseMove(handle, QPoint(12, 140));
    QTest::mouseMove(handle, QPoint(7, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(7, 10));
    EXPECT_EQ(moves, QList<qreal>({10, -5}));  // only the horizontal part counts
    // The entry reads "end", not "end while dragging", so dragging() has to be false before the
    // end callback runs; a callback that asks for the state then sees the drag as over.
    EXPECT_EQ(order, QStringList{"end"});
    EXPECT_FALSE(handle->dragging());
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(2, 50));
    EXPECT_EQ(doubleTaps, 1);
    // Built with the movement callback alone, so the end and double-tap callbacks are optional.
    ResizeHandle vertical(ResizeHandle::Axis::vertical, [](qreal) {});
    EXPECT_EQ(vertical.height(), 5);
    EXPECT_EQ(vertical.cursor().shape(), Qt::SizeVerCursor);
    AppTheme::setMotionFlags(false, false);
}

TEST(ResizeHandle, ItsTooltipWaitsUntilThePointerRestsLongEnough) {
    QWidget host;
    auto *handle = new ResizeHandle(
        ResizeHandle::Axis::horizontal, [](qreal) {}, {}, {}, &host);
    handle->setGeometry(100, 0, 5, 300);
    handle->setToolTip(QStringLiteral("Drag to resize"));
    handle->setToolTipDelay(300);
    host.resize(300, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The same point in three coordinate systems: the handle stands at x = 100 in the host, so
    // local x = 2 is 102 in the window. Entering is what starts the handle's own delay.
    QEnterEvent enter(QPointF(2, 50), QPointF(102, 50), handle->mapToGlobal(QPointF(2, 50)));
    QApplication::sendEvent(handle, &enter);
    // Qt sends this event when its general tooltip delay is over. Sent right after the enter
    // event, it comes before the handle's 300 ms have passed, so the handle has to hold the
    // tooltip back.
    QHelpEvent early(QEvent::ToolTip, QPoint(2, 50), handle->mapToGlobal(QPoint(2, 50)));
    QApplication::sendEvent(handle, &early);
    EXPECT_FALSE(QToolTip::isVisible()) << "the app's usual delay has passed, the handle's has not";
    // No further event is sent, so the tooltip has to come from the handle's own timing.
    EXPECT_TRUE(testing_support::waitUntil([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), "Drag to resize");
    // The tooltip belongs to the whole application and would otherwise still be visible when the
    // next test runs.
    QToolTip::hideText();
}

// ---- QuickPickDialog ----------------------------------------------------------------------------

TEST(QuickPickDialog, ArrowsMoveTheListAndOtherKeysTypeAndFilter) {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    const QStringList all = {"app_theme.cpp", "app_icons.cpp", "image_viewer.cpp", "README.md"};
    auto *field = new QLineEdit;
    auto *list = new QListWidget;
    // Plays the part of the caller's filter. It refills the list from scratch and selects the
    // first row, so a row is current after each change that leaves a match.
    auto fill = [list, all](const QString &query) {
        list->clear();
        for (const QString &item : all)
            if (item.contains(query, Qt::CaseInsensitive))
                list->addItem(item);
        list->setCurrentRow(0);
    };
    // An empty query is contained in each string, so the list starts with all four entries.
    fill({});
    QObject::connect(field, &QLineEdit::textChanged, list, fill);
    QList<int> moves;
    int submits = 0;
    auto *dialog = new QuickPickDialog(
        &window, field, "Go to file", [&](int step) { moves << step; }, [&] { ++submits; }, list);
    dialog->open();
    field->setFocus();
    // Keyboard focus needs an active window, which a headless platform may not grant; the last
    // alternative accepts that situation instead of failing.
    EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == field || !window.isActiveWindow());
    EXPECT_EQ(field->placeholderText(), "Go to file");
    // The keys go to the text field, not to the dialog or the list, because the field keeps the
    // focus while the user picks. Down has to report 1 and Up -1.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    // Built by hand to set the auto-repeat flag: holding the arrow key has to keep moving, so the
    // repeat counts as a fourth step.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(field, &repeat);
    EXPECT_EQ(moves, QList<int>({1, 1, -1, 1}));
    EXPECT_TRUE(field->text().isEmpty());
    // Ordinary characters still reach the field. "app" occurs in two of the four names, so the
    // filter leaves two rows.
    QTest::keyClicks(field, "app");
    EXPECT_EQ(field->text(), "app");
    EXPECT_EQ(list->count(), 2);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);

    // The card sits 72 from the top and is at most 640 wide (its painted edge is inside a shadow margin).
    const QRect card = dialog->card()->geometry();
    // The margin is worked out from the widget's width, which holds only while the window is wide
    // enough for the painted card to reach its full 640. A widget 696 wide, for example, gives 28
    // and would have to start at 44 for the painted edge to be at 72.
    const int shadow = (card.width() - 640) / 2;
    EXPECT_EQ(card.top() + shadow, 72);
    EXPECT_NEAR(QRectF(card).center().x(), window.width() / 2.0, 1);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isFinished());
}

// One Tab stop for the whole group, the selected segment; the arrow keys select its neighbours.
TEST(SegmentedButtons, AreOneTabStopAndArrowsSelect) {
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *before = new QLineEdit;
    auto *segments = new SegmentedButtons({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")}, 1);
    auto *after = new QPushButton(QStringLiteral("After"));
    row->addWidget(before);
    row->addWidget(segments);
    row->addWidget(after);
    QList<int> changes;
    QObject::connect(segments, &SegmentedButtons::currentChanged, [&changes](int i) { changes << i; });
    window.show();
    // Tab moves the focus only inside an active window, so the test has to wait for activation
    // before it sends keys.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);

    // Tab goes straight to segment 1, the selected one, and not to segment 0. The next Tab skips
    // segment 2 as well, and Backtab comes back to the selected segment, not to the nearest one.
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), segments->segment(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), segments->segment(1));

    // Later keys go to whatever has the focus, because selecting a neighbour also moves the focus
    // to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // at the end: stays
    EXPECT_EQ(segments->current(), 2);
    EXPECT_EQ(QApplication::focusWidget(), segments->segment(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(segments->current(), 0);
    EXPECT_TRUE(segments->segment(0)->isChecked());
    EXPECT_FALSE(segments->segment(1)->isChecked());
    // Three keys but two entries: the second Right was already at the last segment, and a key that
    // changes nothing must not emit currentChanged.
    EXPECT_EQ(changes, QList<int>({2, 0}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // A click selects too, and a middle segment's ring is rounded like the rest.
    QTest::mouseClick(segments->segment(1), Qt::LeftButton);
    EXPECT_EQ(segments->current(), 1);
    // A radius of 0 would draw a square focus ring around a middle segment.
    EXPECT_GT(FocusRing::radiusFor(segments->segment(1)), 0);
}

// The quick pick is as tall as its results, up to its limit.
TEST(QuickPickDialog, TheListIsAsTallAsItsRows) {
    QWidget window;
    window.resize(1000, 900);
    window.show();
    auto *field = new QLineEdit;
    auto *list = new QListWidget;
    // Sets an explicit height of 36 on each row, so the expected heights below follow from the row
    // count and not from the font.
    auto fill = [list](int rows) {
        list->clear();
        for (int i = 0; i < rows; ++i) {
            auto *item = new QListWidgetItem(QStringLiteral("file %1").arg(i));
            item->setSizeHint(QSize(0, 36));
            list->addItem(item);
        }
    };
    fill(2);
    auto *dialog = new QuickPickDialog(&window, field, QStringLiteral("Go to file"), {}, {}, list);
    dialog->open();
    // Two rows make 72, plus the list's frame at top and bottom. A list exactly this tall shows
    // its rows without a scroll bar.
    EXPECT_EQ(list->height(), 2 * 36 + 2 * list->frameWidth());
    const int shortCard = dialog->card()->height();
    // Refilled while the dialog is open, so the height has to follow the list's contents later
    // too. Three more rows make the card 3 * 36 = 108 taller.
    fill(5);
    EXPECT_EQ(list->height(), 5 * 36 + 2 * list->frameWidth());
    EXPECT_EQ(dialog->card()->height(), shortCard + 3 * 36);
    // 40 rows would need 1440, far beyond the limit, so the card has to stop growing and leave the
    // rest to scrolling.
    fill(40);
    EXPECT_LE(dialog->card()->height(), 480 + 2 * 28);  // the card's limit and its shadow's room
    dialog->done(false);
}

// ---- confirmDestructive -------------------------------------------------------------------------

namespace {
// Runs confirmDestructive and stores the answer through result. A QCoro task starts running when
// it is called, so the dialog is already there when ask() returns. result is a bare pointer used
// after the suspension, so callers wait for a value before their optional goes out of scope.
// message is taken by value to live in the coroutine's frame for just as long.
QCoro::Task<> ask(QWidget *context, std::optional<bool> *result, bool focusCancel,
                  QString message = QStringLiteral("Gone for good.")) {
    auto awaited = confirmDestructive(context, "Delete?", message, "Delete", focusCancel);
    *result = co_await awaited;
}
// An answered dialog can still be a child of the window for a while, so finished ones are skipped;
// with none open the result is null.
ModalDialog *openDialog(QWidget *window) {
    for (ModalDialog *dialog : window->findChildren<ModalDialog *>("confirmDestructive"))
        if (!dialog->isFinished())
            return dialog;
    return nullptr;
}
}  // namespace

TEST(ConfirmDestructive, TheMessageWrapsIntoBalancedLines) {
    // A plain wrap of this sentence in the dialog's width leaves a few characters alone on the last line.
    const QString message = QStringLiteral("對話與其還原點將永久移除。代理程式修改過的檔案會維持現狀。");
    QWidget window;
    window.resize(900, 600);
    window.show();
    std::optional<bool> result;
    QCoro::Task<> task = ask(&window, &result, false, message);
    ModalDialog *dialog = openDialog(&window);
    ASSERT_NE(dialog, nullptr);
    auto *text = dialog->findChild<BalancedText *>("message");
    ASSERT_NE(text, nullptr);
    const QFont font = AppTheme::current().text(TextRole::bodyMedium).font;
    // Works out the balanced width again from the space the message widget really got, and then
    // checks it with an independent layout below.
    const qreal box = BalancedText::balancedWidth(message, font, text->width());
    QTextLayout layout(message, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qreal> widths;
    // createLine returns an invalid line once the text is used up, which ends the loop. Lines may
    // only be created between beginLayout and endLayout.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box);
        widths << line.naturalTextWidth();
    }
    layout.endLayout();
    ASSERT_GE(widths.size(), 2);
    // Comparing natural widths catches a stray remainder: a last line of three characters under a
    // first one of twenty would give 0.15, far below 0.6.
    EXPECT_GE(widths.last(), widths.first() * 0.6);
    // Answers the dialog so that the coroutine finishes while result still exists.
    dialog->findChild<QPushButton *>("cancel")->click();
    ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
}

TEST(ConfirmDestructive, OnlyTheActionButtonConfirms) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    // how names the way the dialog is closed, and expected is the answer ask() must store. Each
    // way has to give an answer, as a dialog that closed without one would leave the coroutine
    // waiting.
    struct Case {
        const char *how;
        bool expected;
    };
    // The outside case clicks the dialog widget itself near its corner, well away from the card in
    // the middle.
    for (const Case &c : QList<Case>{{"action", true}, {"cancel", false}, {"escape", false}, {"outside", false}}) {
        std::optional<bool> result;
        QCoro::Task<> task = ask(&window, &result, false);
        ModalDialog *dialog = openDialog(&window);
        ASSERT_NE(dialog, nullptr);
        auto *action = dialog->findChild<QPushButton *>("action");
        auto *cancel = dialog->findChild<QPushButton *>("cancel");
        EXPECT_EQ(action->text(), "Delete");
        EXPECT_EQ(cancel->text(), "Cancel");
        const QString how = c.how;
        if (how == "action")
            action->click();
        else if (how == "cancel")
            cancel->click();
        else if (how == "escape")
            QTest::keyClick(action, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(waitUntil([&result] { return result.has_value(); })) << c.how;
        EXPECT_EQ(*result, c.expected) << c.how;
        // Lets events left over from the closed dialog run before the next one is opened on the
        // same window.
        QApplication::processEvents();
    }
    std::optional<bool> result;
    QCoro::Task<> task = ask(&window, &result, true);
    ModalDialog *dialog = openDialog(&window);
    ASSERT_NE(dialog, nullptr);
    QPushButton *cancel = dialog->findChild<QPushButton *>("cancel");
    // The second alternative accepts a window that was not activated, in which case no widget has
    // the focus at all.
    EXPECT_TRUE(cancel->hasFocus() || QApplication::focusWidget() == nullptr);
    cancel->click();
    ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
}

// 24 of room around the content on every side, and a shadow that reads over the scrim.
TEST(ConfirmDestructive, TheCardKeepsEvenRoomAndCastsAShadow) {
    // The shadow check compares brightness, so the theme has to be a known light one and not
    // whatever an earlier test installed.
    AppTheme::install(AppTheme::light());
    QWidget window;
    window.resize(900, 600);
    window.show();
    std::optional<bool> result;
    QCoro::Task<> task = ask(&window, &result, false);
    ModalDialog *dialog = openDialog(&window);
    ASSERT_NE(dialog, nullptr);
    QWidget *card = dialog->card();
    constexpr int kShadowRoom = 28;  // the card widget's transparent room around the painted card
    const QRect painted = card->rect().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    auto *action = dialog->findChild<QPushButton *>("action");
    // The button is nested in layouts inside the card, so its position is mapped to the card
    // before it is compared. QRect's right() and bottom() are each one less than the true edge,
    // which cancels out in the differences below.
    const QRect button(action->mapTo(card, QPoint(0, 0)), action->size());
    EXPECT_EQ(painted.right() - button.right(), 24);
    EXPECT_EQ(painted.bottom() - button.bottom(), 24);
    const QList<QLabel *> labels = card->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->mapTo(card, QPoint(0, 0)).x() - painted.left(), 24);

    // Grabbing the window renders its children as well, so the picture holds the scrim, the shadow
    // and the card.
    const QImage shot = window.grab().toImage();
    // 10 below the painted edge is still inside the 28 of transparent room, so only the shadow can
    // darken this pixel.
    const QPoint below = card->mapTo(&window, QPoint(painted.center().x(), painted.bottom() + 10));
    const int scrimOnly = shot.pixelColor(8, 8).lightness();
    // Lightness runs from 0 to 255. The pixel at (8, 8) shows the scrim alone, and the shadow has
    // to be at least 14 darker to stand out against it.
    EXPECT_GE(scrimOnly - shot.pixelColor(below).lightness(), 14);
    dialog->findChild<QPushButton *>("cancel")->click();
    ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
}

// ---- ContentUnavailable, RaisedCenter -----------------------------------------------------------

TEST(ContentUnavailable, MessageWithoutTitleFollowsTheIconGapAlone) {
    for (bool compact : {false, true}) {
        ContentUnavailable view(0xE033, std::nullopt, "Nothing here yet", {}, false, compact);
        view.resize(500, 400);
        view.show();
        // Lets the layout take effect, since the positions read next are only valid after that.
        QApplication::processEvents();
        QWidget *circle = view.column()->findChild<QWidget *>("iconCircle");
        QWidget *message = view.column()->findChild<QWidget *>("message");
        ASSERT_TRUE(circle && message);
        // Without a title there must be no empty title widget, whose spacing would widen the gap
        // below the icon.
        EXPECT_EQ(view.column()->findChild<QWidget *>("title"), nullptr);
        EXPECT_EQ(circle->width(), compact ? 44 : 56);
        // QRect's bottom() is y + height - 1, hence the extra 1. A circle at y = 0 with height 56
        // has its bottom at 55, so a message at y = 72 gives 72 - 55 - 1 = 16.
        EXPECT_EQ(message->y() - circle->geometry().bottom() - 1, compact ? 12 : 16);
        EXPECT_LE(view.column()->width(), compact ? 280 : 380);
    }
    ContentUnavailable titled(0xE026, QString("Failed"), "Details", {}, true);
    titled.resize(500, 400);
    titled.show();
    QApplication::processEvents();
    QWidget *title = titled.column()->findChild<QWidget *>("title");
    QWidget *message = titled.column()->findChild<QWidget *>("message");
    EXPECT_EQ(message->y() - title->geometry().bottom() - 1, 4);
}

// The arguments are the available height and the child's height. Of 648, the child takes 100 and
// the 24 at top and bottom take 48, which leaves 500 free; 35% of that is 175, so the child's top
// is at 199.
TEST(RaisedCenter, SitsAboveTheMiddle) {
    // 0.3 of the half free space above the middle: top = 24 + free · 0.35.
    EXPECT_EQ(RaisedCenter::childTop(648, 100), 24 + int(500 * 0.35));
    EXPECT_EQ(RaisedCenter::childTop(100, 200), 24);  // taller than the space: no negative offset
    EXPECT_EQ(RaisedCenter::childTop(20, 0), 24);
}

// ---- Toast --------------------------------------------------------------------------------------

TEST(Toast, ANewToastReplacesTheOldAndTheUndoKeyRunsTheAction) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    showToast(&window, "First");
    // Kept only to compare addresses. The replaced toast is deleted later by the event loop, which
    // doesn't run before the comparison, so the new toast can't be given the same address.
    QWidget *first = currentToast(&window);
    ASSERT_NE(first, nullptr);
    int undone = 0;
    showToast(&window, "Second", {"Undo", [&undone] { ++undone; }, std::chrono::milliseconds(4000), true});
    QWidget *second = currentToast(&window);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->findChild<QLabel *>()->text(), "Second");
    // The action button is created before the close button, so the search by type meets it first.
    // The click runs the callback once and starts the toast's fade-out.
    second->findChild<QPushButton *>()->click();
    EXPECT_EQ(undone, 1);
    showToast(&window, "Brief", {{}, {}, std::chrono::milliseconds(100), false});
    // The toast still counts as current while it fades, so this waits for the 100 ms and for the
    // fade-out after it.
    EXPECT_TRUE(waitUntil([&window] { return currentToast(&window) == nullptr; }));
}

// ---- Markdown images ----------------------------------------------------------------------------

TEST(MarkdownImage, AddressesResolveByScheme) {
    const QString png64 = QString::fromLatin1(pngBytes().toBase64());
    // base is the folder that relative addresses start from. No source means that the address must
    // give no image at all; an empty name or file stands for an absent one.
    struct Case {
        QString address, title, alt;
        std::optional<QString> base;
        std::optional<ViewerImage::Source> source;
        QString name, file;
    };
    // The relative path appears twice because it depends on the base: with "/notes" it becomes
    // "/notes/img/a.png", without a base it gives nothing. An absolute path and a file address
    // ignore the base. Damaged base64 and the ftp and mailto schemes give nothing either.
    const QList<Case> cases = {
        {"https://example.com/pics/cat.png", "", "", std::nullopt, ViewerImage::Source::web, "cat.png", ""},
        {"img/a.png", "", "diagram", "/notes", ViewerImage::Source::file, "diagram", "/notes/img/a.png"},
        {"img/a.png", "", "diagram", std::nullopt, std::nullopt, "", ""},
        {"/abs/b.png", "Title", "", std::nullopt, ViewerImage::Source::file, "Title", "/abs/b.png"},
        {"file:///tmp/c.png", "", "", "/notes", ViewerImage::Source::file, "c.png", "/tmp/c.png"},
        {"data:image/png;base64," + png64, "", "dot", std::nullopt, ViewerImage::Source::bytes, "dot", ""},
        {"data:image/png;base64,@@@", "", "", std::nullopt, std::nullopt, "", ""},
        {"ftp://example.com/a.png", "", "", "/notes", std::nullopt, "", ""},
        {"mailto:someone@example.com", "", "", "/notes", std::nullopt, "", ""},
    };
    for (const Case &c : cases) {
        const auto image = markdownImage(c.address, c.title, c.alt, c.base);
        // Fatal on a mismatch, because the checks below read both optionals. The address is cut to
        // 40 characters so that a data address doesn't flood the message.
        ASSERT_EQ(image.has_value(), c.source.has_value()) << c.address.left(40).toStdString();
        if (!image)
            continue;
        EXPECT_EQ(image->source, *c.source);
        EXPECT_EQ(image->name.value_or(QString()), c.name);
        EXPECT_EQ(image->file.value_or(QString()), c.file);
        EXPECT_EQ(image->canSave(), image->source != ViewerImage::Source::web);
    }
    // The decoded bytes must equal the encoded ones exactly, not merely decode to a similar
    // picture.
    EXPECT_EQ(markdownImage("data:image/png;base64," + png64, "", "", std::nullopt)->bytes, pngBytes());
}

TEST(MarkdownImage, BrokenReferencesShowTheBoxWithTheAlternativeText) {
    // The builder gets no base folder, so the relative address below can't be resolved and has to
    // end in the box.
    const MarkdownImageRenderer render = markdownImageBuilder();
    std::unique_ptr<QWidget> broken(render("img/a.png", "", "diagram", nullptr));
    auto *view = qobject_cast<MarkdownImageView *>(broken.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->broken());
    auto *alt = view->findChild<QLabel *>("alt");
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->text(), "diagram");
    // The size hint has to leave room for the box and its text, or the layout would collapse the
    // broken image to nothing.
    EXPECT_GT(view->sizeHint().height(), 10);
    EXPECT_GT(view->sizeHint().width(), 30);

    std::unique_ptr<QWidget> shown(
        render("data:image/png;base64," + QString::fromLatin1(pngBytes().toBase64()), "", "", nullptr));
    // A working image comes wrapped in another widget, so its view is looked up among the
    // children, whereas the broken one above is the returned widget itself.
    auto *inner = shown->findChild<MarkdownImageView *>();
    ASSERT_NE(inner, nullptr);
    // Polled because the picture may not be decoded yet when the widget is returned; its hint then
    // becomes the natural size of 8 by 6.
    EXPECT_TRUE(waitUntil([inner] { return inner->sizeHint() == QSize(8, 6); }));
    EXPECT_FALSE(inner->broken());
}

// ---- BarIconButtons -----------------------------------------------------------------------------

TEST(BarIconButtons, GivesEveryIconButtonTheCompactSizeAlsoWhenAddedLater) {
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    auto *first = new IconButton(0xE018, "Close", inner, 20);
    row->addWidget(first);
    BarIconButtons bar(inner);
    bar.show();
    // Read before any event is processed, so buttons that are already there have to be sized by
    // the constructor or by show().
    EXPECT_EQ(first->size(), QSize(36, 36));
    auto *later = new IconButton(0xE043, "More", inner, 20);
    row->addWidget(later);
    QApplication::processEvents();
    // The minimum and maximum are checked instead of size(), because equal limits hold the button
    // at 36 whatever the layout does.
    EXPECT_EQ(later->minimumSize(), QSize(36, 36));
    EXPECT_EQ(later->maximumSize(), QSize(36, 36));
    auto *text = new QPushButton("Text", inner);  // not an icon button: left alone
    row->addWidget(text);
    QApplication::processEvents();
    EXPECT_NE(text->maximumSize(), QSize(36, 36));
}

// ---- ImageViewerTapTarget -----------------------------------------------------------------------

TEST(ImageViewerTapTarget, HoverShowsTheVeilAndAClickOpensTheViewerAtItsImage) {
    AppTheme::setMotionFlags(false, true);
    QWidget window;
    window.resize(900, 600);
    auto *thumbnail = new QWidget;
    thumbnail->setFixedSize(120, 80);
    const QList<ViewerImage> images = {ViewerImage::fromBytes(pngBytes(), QString("a.png")),
                                       ViewerImage::fromBytes(pngBytes(), QString("b.png"))};
    auto *target = new ImageViewerTapTarget(images, 1, 10, true, thumbnail, &window);
    window.show();
    EXPECT_FALSE(target->hovered());
    // Enter and leave are sent straight to the widget, so the result doesn't depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(target->hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    EXPECT_FALSE(target->hovered());
    // The click lands on the thumbnail, not on the target around it, so the target has to react to
    // clicks on its child as well.
    QTest::mouseClick(thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    auto *viewer = window.findChild<ImageViewer *>();
    ASSERT_NE(viewer, nullptr);
    // The viewer opens at the position given to the target, the second of the two images, and
    // still receives the whole list.
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_EQ(viewer->count(), 2);
    viewer->close();
    AppTheme::setMotionFlags(false, false);
}
