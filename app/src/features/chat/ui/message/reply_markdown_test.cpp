/*
 * Drives a reply through a real window: the fixture puts the element in a view 600 pixels wide,
 * sends it mouse and wheel events, and records links instead of opening them. The tests aim at
 * pieces of text by their rectangles and then read back the selection, the clipboard, scroll
 * positions, fades or painted pixels. Work that finishes later, such as formulas, highlighting and
 * images, is waited for with a time limit. A few tests use the element without a window; there a
 * call to heightForWidth does the layout that the checks rely on.
 */
#include "features/chat/ui/message/reply_markdown.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "features/chat/ui/message/reply_quote_scope.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "l10n/app_localizations.h"
#include "shared/rendering/code_highlighter.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::waitUntil;

// Encodes a plain picture in memory, so the image tests need no files. The buffer must be open for
// writing before the picture is saved into it.
QByteArray pngOf(QSize size, QColor color) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// A reply shown in a window at a fixed width, driven by real mouse events.
class ReplyMarkdownTest : public ::testing::Test {
protected:
    // Shows the text and returns the element, which the view owns from here on; the plain pointer
    // is taken before ownership moves. Tests call it before any of the helpers below, since these
    // use the view and element it sets.
    ReplyMarkdown &show(const QString &text, ReplyMarkdownOptions options = {}) {
        auto element = std::make_unique<ReplyMarkdown>(text, std::move(options));
        reply_ = element.get();
        view_ = new PaintedElementView(std::move(element), &window_);
        reply_->setContext(view_);
        LinkOpener opener;
        // Links are noted down instead of opened. A question to the user is noted too, and its
        // callback is kept so that a test can play the user's consent later.
        opener.open = [this](const QUrl &url) { opened_.append(url.toString()); };
        opener.confirm = [this](const QString &target, std::function<void()> agreed) {
            confirmed_.append(target);
            agree_ = std::move(agreed);
        };
        reply_->setLinkOpener(opener);
        auto *column = new QVBoxLayout(&window_);
        // Without margins the view starts at the window's corner and is as wide as the window, so
        // fixed points such as x = 300 mean the middle of the reply.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view_);
        // Takes up the height left over, so the view is not stretched down to the window's bottom.
        column->addStretch();
        window_.resize(600, 900);
        window_.show();
        // Events and grabs need a window that is on screen. This is an EXPECT because ASSERT works
        // just in functions that return nothing.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        return *reply_;
    }

    // Turns fractions of a piece's rectangle into a point of the view: for a piece from 0 to 600,
    // fx = 0.5 gives x = 300. By default the point lies halfway down the piece.
    QPoint inside(int block, int piece, qreal fx, qreal fy = 0.5) const {
        const QRectF rect = reply_->pieceRect(block, piece);
        return QPointF(rect.left() + rect.width() * fx, rect.top() + rect.height() * fy).toPoint();
    }

    // Moves in two steps, so the reply sees the pointer on its way before it reaches the end, as
    // in a drag by hand.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(view_, Qt::LeftButton, {}, from);
        QTest::mouseMove(view_, (from + to) / 2);
        QTest::mouseMove(view_, to);
        QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
    }

    // Pressing and releasing at the same point leaves no distance that could count as a selection.
    void click(QPoint at) {
        QTest::mousePress(view_, Qt::LeftButton, {}, at);
        QTest::mouseRelease(view_, Qt::LeftButton, {}, at);
    }

    // One notch of the wheel over a point; true when the reply used it, false when it went on to
    // the window around the reply.
    bool turnWheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        // The pixel distance is left empty, so the reply has to work from the angle, where one
        // notch is 120. In the tests below one such notch scrolls 60 pixels.
        QWheelEvent event(at, view_->mapToGlobal(at), {}, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_, &event);
        return event.isAccepted();
    }

    // The view is a child of this window, which deletes it together with the element; the two
    // pointers below own nothing.
    QWidget window_;
    PaintedElementView *view_ = nullptr;
    ReplyMarkdown *reply_ = nullptr;
    QStringList opened_, confirmed_;
    std::function<void()> agree_;
};

TEST_F(ReplyMarkdownTest, BlankTextDrawsNothingAndSelectsNothing) {
    // Both an empty string and one of nothing but white space must give no height, and selecting
    // all of it must be harmless.
    for (const QString &text : {QString(), QStringLiteral("  \n\t\n ")}) {
        ReplyMarkdown reply(text);
        EXPECT_EQ(reply.heightForWidth(500), 0);
        reply.selectAll();
        EXPECT_TRUE(reply.selectedText().isEmpty());
    }
}

TEST_F(ReplyMarkdownTest, DragAcrossTwoParagraphsCopiesOneLineBreak) {
    const QString first = QStringLiteral("The first paragraph says something.");
    const QString second = QStringLiteral("The second paragraph answers it.");
    // The source has two line breaks between the paragraphs, while the copy is expected to have
    // one.
    show(first + QStringLiteral("\n\n") + second);
    ASSERT_EQ(reply_->blocks().size(), 2);
    // Pieces span the column; their words fill only its start.
    drag(inside(0, 0, 0) + QPoint(60, 0), inside(1, 0, 0) + QPoint(60, 0));
    const QString copied = reply_->selectedText();
    const QStringList parts = copied.split(u'\n');
    // Two parts mean exactly one break. Where the drag cuts the words depends on the font, so the
    // checks below ask just for an end of the first paragraph and a start of the second.
    ASSERT_EQ(parts.size(), 2) << copied.toStdString() << " " << reply_->blocks().join(u'|').toStdString();
    EXPECT_FALSE(parts[0].isEmpty());
    EXPECT_FALSE(parts[1].isEmpty());
    EXPECT_TRUE(first.endsWith(parts[0])) << parts[0].toStdString();
    EXPECT_TRUE(second.startsWith(parts[1])) << parts[1].toStdString();

    reply_->copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

TEST_F(ReplyMarkdownTest, WordAndInlineFormulaJoinWithoutBreak) {
    const QString text = QStringLiteral("Energy is $E=mc^2$ here");
    show(text);
    // Once MathJax has drawn the formula its picture stands in the line, and copies as its source.
    const int drawn = int(text.size() - QStringLiteral("$E=mc^2$").size() + 1);
    // The text has 23 characters and the formula's source 8 of them; with one place for the
    // picture instead, the piece is 16 long. Waiting for that length makes sure the drag below
    // crosses the picture and not the source.
    EXPECT_TRUE(waitUntil([&] { return reply_->pieceLength(0, 0) == drawn; }, 20000));
    // Starts left of the first letter and ends past the right edge, so both ends of the line are
    // included.
    drag(inside(0, 0, 0, 0.5) - QPoint(4, 0), inside(0, 0, 1, 0.5) + QPoint(40, 0));
    EXPECT_EQ(reply_->selectedText(), text);
}

TEST_F(ReplyMarkdownTest, ListAndTableCopyOneLinePerItemOrRow) {
    show(QStringLiteral("- one\n- two\n- three\n\n| a | b |\n|---|---|\n| c | d |"));
    ASSERT_EQ(reply_->blocks().size(), 2);
    // The drag begins in the space where the markers stand, yet the copy holds the items' text
    // without any bullets.
    drag(inside(0, 0, 0) - QPoint(2, 0), inside(0, 2, 1) + QPoint(30, 0));
    EXPECT_EQ(reply_->selectedText(), QStringLiteral("one\ntwo\nthree"));
    // The pieces of a table are its cells in reading order, here a, b, c, d; the line of dashes
    // gives none.
    const int cells = reply_->pieceCount(1);
    ASSERT_EQ(cells, 4);
    drag(inside(1, 0, 0) - QPoint(2, 0), inside(1, 3, 1) + QPoint(2, 0));
    // Cells of one row follow each other without a separator, and a new row starts a new line.
    EXPECT_EQ(reply_->selectedText(), QStringLiteral("ab\ncd"));
}

TEST_F(ReplyMarkdownTest, CodeBlockHeaderAndFooterNeverGoAlong) {
    QString code;
    // 61 lines are one more than a block shows whole, so this one has a footer as well as a header
    // for the drag to pass over.
    for (int line = 1; line <= 61; ++line)
        code += QStringLiteral("print(%1)\n").arg(line);
    show(QStringLiteral("Before\n\n```python\n") + code + QStringLiteral("```\n\nAfter"));
    ASSERT_EQ(reply_->blocks().size(), 3);
    drag(inside(0, 0, 0) - QPoint(2, 0), inside(2, 0, 1) + QPoint(20, 0));
    QString shown;
    // The block stays collapsed, so the selection takes the 30 lines in view and not the 31 hidden
    // ones.
    for (int line = 1; line <= 30; ++line)
        shown += QStringLiteral("print(%1)\n").arg(line);
    // The line break after the last shown line comes from the step to the next block, which the
    // expected text below writes itself.
    shown.chop(1);
    EXPECT_EQ(reply_->selectedText(), QStringLiteral("Before\n") + shown + QStringLiteral("\nAfter"));
}

TEST_F(ReplyMarkdownTest, LongCodeCollapsesAndExpandsAndCopiesWhole) {
    // Joins the lines without a break at the end, so 61 lines hold 60 breaks. The selection checks
    // compare with this text exactly.
    auto codeOf = [](int lines) {
        QString code;
        for (int line = 1; line <= lines; ++line)
            code += QStringLiteral("x = %1\n").arg(line);
        code.chop(1);
        return code;
    };
    // 60 lines end in the 59th line break: shown whole. 61 lines collapse to 30 until expanded.
    for (const int lines : {60, 61}) {
        SCOPED_TRACE(lines);
        ReplyMarkdown reply(QStringLiteral("```\n") + codeOf(lines) + QStringLiteral("\n```"));
        // Lays the blocks out first; this reply has no view that would do it.
        reply.heightForWidth(600);
        reply.selectAll();
        EXPECT_EQ(reply.selectedText().count(u'\n') + 1, lines == 61 ? 30 : 60);
    }
    const QString code = codeOf(61);
    show(QStringLiteral("```\n") + code + QStringLiteral("\n```"));
    // Measured while collapsed, so it is the height of 30 lines.
    const QRectF body = reply_->pieceRect(0, 0);
    const int collapsed = reply_->heightForWidth(600);
    // The footer lies under the body; clicking it shows every line.
    click(QPoint(300, collapsed - 10));
    // Expanding brings in 31 more lines, so the reply must grow by more than the 30-line body
    // measured before.
    EXPECT_GT(reply_->heightForWidth(600), collapsed + body.height());
    reply_->selectAll();
    EXPECT_EQ(reply_->selectedText(), code);
    // The footer has moved down with the longer body, so its place is worked out from the new
    // height. The same click collapses the block again.
    click(QPoint(300, reply_->heightForWidth(600) - 10));
    EXPECT_EQ(reply_->heightForWidth(600), collapsed);

    // The copy button, at the header's right end, takes the whole code and says so for two seconds,
    // as the transcript's copy button does.
    QApplication::clipboard()->clear();
    click(QPoint(600 - 30, 18));
    EXPECT_EQ(QApplication::clipboard()->text(), code);
    // Fetched after the last click on the footer, because expanding or collapsing makes the block
    // anew and an earlier pointer would not be the block on show.
    const CodeBlockView *block = reply_->codeBlock(0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->copied());
    // One second beyond the time the confirmation stays leaves room for a late timer.
    EXPECT_TRUE(waitUntil([&] { return !block->copied(); }, CopyFeedback::kCopiedMs + 1000));
}

TEST_F(ReplyMarkdownTest, AWideFormulaScrollsSidewaysInsideItsBlockAndANarrowOneIsCentred) {
    QString sum;
    // Forty terms make one line far wider than the 600 pixel column.
    for (int i = 1; i <= 40; ++i)
        sum += QStringLiteral("a_{%1} + ").arg(i);
    show(QStringLiteral("$$\n") + sum + QStringLiteral("b = c\n$$\n\n$$\nx = 1\n$$"));
    ASSERT_EQ(reply_->blocks().size(), 2);
    // Drawn, each formula is one picture in its line.
    ASSERT_TRUE(waitUntil([&] { return reply_->pieceLength(0, 0) == 1 && reply_->pieceLength(1, 0) == 1; }, 30000));
    // The pictures can change the height of the blocks, so the view takes the height the reply now
    // asks for before points are aimed at it.
    view_->resize(view_->width(), view_->heightForWidth(view_->width()));
    // The pair holds the present scroll first and the furthest possible scroll second.
    const auto wide = reply_->formulaScroll(0, 0);
    ASSERT_TRUE(wide);
    EXPECT_GT(wide->second, 100) << "wider than the column";
    // What shows stays inside the column; the rest is reached by scrolling, not cut off.
    EXPECT_LE(reply_->pieceRect(0, 0).right(), 600);
    // Its edges fade where it runs on out of sight, as code does.
    const OverflowFades *fades = reply_->formulaFades(0, 0);
    ASSERT_TRUE(fades);
    EXPECT_TRUE(fades->hidden(OverflowFades::Edge::end));
    EXPECT_FALSE(fades->hidden(OverflowFades::Edge::start));
    const QPoint over = reply_->pieceRect(0, 0).center().toPoint();
    EXPECT_FALSE(turnWheel(over, {0, -120})) << "up and down scrolls what holds the reply";
    EXPECT_TRUE(turnWheel(over, {-120, 0}));
    EXPECT_TRUE(turnWheel(over, {0, -120}, Qt::ShiftModifier));
    // Two notches were used, one sideways and one with Shift, at 60 pixels each. The plain
    // vertical notch before them added nothing.
    EXPECT_EQ(reply_->formulaScroll(0, 0)->first, 120);
    EXPECT_TRUE(reply_->formulaFades(0, 0)->hidden(OverflowFades::Edge::start));
    // The number of notches depends on the formula's drawn width, so the loop runs until scroll
    // and range meet. Each notch on the way must be accepted.
    while (reply_->formulaScroll(0, 0)->first < reply_->formulaScroll(0, 0)->second)
        ASSERT_TRUE(turnWheel(over, {-120, 0}));
    EXPECT_FALSE(turnWheel(over, {-120, 0})) << "at its end";
    EXPECT_FALSE(reply_->formulaFades(0, 0)->hidden(OverflowFades::Edge::end));

    // A formula that fits still reports a scroll pair, with a range of 0, and so leaves the wheel
    // to whatever holds the reply.
    const auto narrow = reply_->formulaScroll(1, 0);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->second, 0);
    const QRectF small = reply_->pieceRect(1, 0);
    EXPECT_FALSE(turnWheel(small.center().toPoint(), {-120, 0}));
}

TEST_F(ReplyMarkdownTest, ATableTooWideForTheColumnScrollsSidewaysAsOneStrip) {
    // Sixteen columns cannot narrow to fit 600 pixels; the cells move together, row by row.
    QString header = QStringLiteral("|"), rule = QStringLiteral("|"), row = QStringLiteral("|");
    for (int i = 1; i <= 16; ++i) {
        header += QStringLiteral(" Column %1 |").arg(i);
        rule += QStringLiteral("---|");
        row += QStringLiteral(" %1 |").arg(i);
    }
    show(header + u'\n' + rule + u'\n' + row + u'\n');
    view_->resize(view_->width(), view_->heightForWidth(view_->width()));
    const int cells = reply_->pieceCount(0);
    // 16 header cells and 16 body cells; the row of dashes makes no pieces.
    ASSERT_EQ(cells, 32);
    // The whole table scrolls as one, so asking through its first cell gives the scroll of every
    // row.
    const auto table = reply_->formulaScroll(0, 0);
    ASSERT_TRUE(table);
    EXPECT_GT(table->second, 100);
    // With 16 cells to a row, piece 20 is the fifth cell of the body row (16 + 4). It stands far
    // enough in that 60 pixels do not bring its left edge to the column's edge, while the first
    // cell gets cut there.
    const QRectF firstBefore = reply_->pieceRect(0, 0), underBefore = reply_->pieceRect(0, 20);
    // A fixed point in the body row. It is not worked out again while the cells move under it, as
    // a resting pointer would not move either.
    const QPoint over = inside(0, 17, 0.5);
    EXPECT_FALSE(turnWheel(over, {0, -120})) << "up and down scrolls what holds the reply";
    EXPECT_TRUE(turnWheel(over, {0, -120}, Qt::ShiftModifier));
    EXPECT_EQ(reply_->formulaScroll(0, 0)->first, 60);
    EXPECT_EQ(reply_->pieceRect(0, 20).left(), underBefore.left() - 60) << "the rows move together";
    EXPECT_LT(reply_->pieceRect(0, 0).width(), firstBefore.width()) << "cut at the column's edge";
    while (reply_->formulaScroll(0, 0)->first < reply_->formulaScroll(0, 0)->second)
        ASSERT_TRUE(turnWheel(over, {-120, 0}));
    // At its end the last column shows whole, inside the column.
    const QRectF last = reply_->pieceRect(0, cells - 1);
    // A piece scrolled out of sight has no width left, so a width above 0 shows that the last cell
    // has come into view.
    EXPECT_GT(last.width(), 0);
    EXPECT_LE(last.right(), 600);
    EXPECT_FALSE(turnWheel(over, {-120, 0})) << "at its end";
    // Scrolled to its end, the table fades at its start only, as a formula does.
    ASSERT_TRUE(reply_->formulaFades(0, 0));
    EXPECT_TRUE(reply_->formulaFades(0, 0)->hidden(OverflowFades::Edge::start));
    EXPECT_FALSE(reply_->formulaFades(0, 0)->hidden(OverflowFades::Edge::end));

    // A table that fits takes no wheel.
    show(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n"));
    view_->resize(view_->width(), view_->heightForWidth(view_->width()));
    EXPECT_FALSE(turnWheel(inside(0, 2, 0.5), {-120, 0}));
}

// A code block is made anew when a streamed chunk reaches it or when it is expanded; either way it
// stays scrolled where the user left it, and its fade does not start coming in again.
TEST_F(ReplyMarkdownTest, ScrolledCodeStaysScrolledThroughAStreamedChunkAndAnExpand) {
    AppTheme::setMotionFlags(false, true);  // fades at once, so a restarted one shows
    // The long first line gives the block something to scroll, and the lines added below bring it
    // to 61, so it is collapsed from the start.
    QString code = QStringLiteral("let total = ") + QStringLiteral("value + ").repeated(40) + u'1';
    for (int line = 2; line <= 61; ++line)
        code += QStringLiteral("\nx = %1").arg(line);
    // The fence is still open, as it is while the reply streams.
    show(QStringLiteral("```\n") + code);
    view_->resize(view_->width(), view_->heightForWidth(view_->width()));
    // Two hundredths of the way down the 30 shown lines falls within the first, long line.
    ASSERT_TRUE(turnWheel(inside(0, 0, 0.5, 0.02), {0, -120}, Qt::ShiftModifier));
    ASSERT_EQ(reply_->codeBlock(0, 0)->scroll(), 60);
    ASSERT_EQ(reply_->codeBlock(0, 0)->fades().opacity(OverflowFades::Edge::start), 1);

    // The chunk adds a 62nd line and closes the fence, so the block's text changes and it has to
    // be built again.
    reply_->setText(QStringLiteral("```\n") + code + QStringLiteral("\nx = 62\n```"));
    // Asking for the height lays out the new block; the footer's place for the click below is
    // taken from it.
    const int collapsed = view_->heightForWidth(view_->width());
    view_->resize(view_->width(), collapsed);
    EXPECT_EQ(reply_->codeBlock(0, 0)->scroll(), 60) << "after a streamed chunk";
    EXPECT_EQ(reply_->codeBlock(0, 0)->fades().opacity(OverflowFades::Edge::start), 1);

    click(QPoint(300, collapsed - 10));
    view_->resize(view_->width(), view_->heightForWidth(view_->width()));
    ASSERT_TRUE(reply_->codeBlock(0, 0)->expanded());
    EXPECT_EQ(reply_->codeBlock(0, 0)->scroll(), 60) << "after showing every line";
    // The motion flags are static and would carry over into the tests that follow, so they are put
    // back.
    AppTheme::setMotionFlags(false, false);
}

// Chinese lines stand taller above their baseline than lines of digits, so cells that only shared
// their tops would set a row's numbers high; the cells share their first baseline instead.
TEST_F(ReplyMarkdownTest, TheCellsOfARowShareTheirBaseline) {
    show(QStringLiteral("| 名稱 | 數量 |\n|---|--:|\n| 蘋果 | 3 |\n| 香蕉 | 12 |\n"));
    view_->resize(view_->width(), view_->heightForWidth(view_->width()));
    // Two cells for each of three rows: pieces 0 and 1 are the head, 2 and 3 the first body row, 4
    // and 5 the second.
    ASSERT_EQ(reply_->pieceCount(0), 6);
    const QImage shown = view_->grab().toImage();
    // This pixel lies in the 8 units of space above the head's text, so it has the bare
    // background's colour.
    const QRgb paper = shown.pixel(2, 2);
    // The lowest row of pixels with ink in a cell.
    const auto inkBottom = [&](int piece) {
        // Rounding the rectangle outwards can take it past the picture's edge, so it is cut to the
        // picture before pixels are read.
        const QRect cell = reply_->pieceRect(0, piece).toAlignedRect() & shown.rect();
        // Searches upwards, so the first hit is the lowest ink. The grey level must differ from
        // the background by more than 96 of 255, which leaves out the faint pixels at the edges of
        // letters.
        for (int y = cell.bottom(); y >= cell.top(); --y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (std::abs(qGray(shown.pixel(x, y)) - qGray(paper)) > 96)
                    return y;
        // No ink at all; the checks below turn this into a failure instead of comparing two empty
        // cells as equal.
        return -1;
    };
    // The numbers are the pieces that start the two body rows; the number cell of each row is the
    // next piece.
    for (int row : {2, 4}) {
        SCOPED_TRACE(row);
        const int name = inkBottom(row), number = inkBottom(row + 1);
        ASSERT_GE(name, 0);
        ASSERT_GE(number, 0);
        // Ideographs reach a pixel or two below the baseline that digits stand on.
        EXPECT_LE(std::abs(name - number), 2) << name << " " << number;
    }
}

TEST_F(ReplyMarkdownTest, LongCodeScrollsSidewaysAndItsFadesComeAndGo) {
    // Motion is left on here, because this test watches the fades come in over time.
    AppTheme::setMotionFlags(false, false);
    const QString line = QStringLiteral("let total = ") + QStringLiteral("value + ").repeated(40) + u'1';
    show(QStringLiteral("```\n") + line + QStringLiteral("\nshort\n```"));
    const CodeBlockView *code = reply_->codeBlock(0, 0);
    ASSERT_NE(code, nullptr);
    // The notch and the drag below need room to scroll, so a line that happened to fit would make
    // the rest pointless.
    ASSERT_GT(code->scrollRange(), 100);
    using Edge = OverflowFades::Edge;
    // At the start only the end fade shows, coming in over its 120 ms.
    EXPECT_TRUE(code->fades().hidden(Edge::end));
    EXPECT_FALSE(code->fades().hidden(Edge::start));
    EXPECT_TRUE(waitUntil([&] { return code->fades().opacity(Edge::end) == 1; }, 1000));

    const QPoint over = code->viewport().center().toPoint();
    EXPECT_FALSE(turnWheel(over, {0, -120})) << "up and down scrolls what holds the reply";
    ASSERT_TRUE(turnWheel(over, {-120, 0}));
    EXPECT_EQ(code->scroll(), 60);
    EXPECT_TRUE(code->fades().hidden(Edge::start));
    // Read straight after the wheel event, before the fade has had its time; waiting first would
    // miss a fade that should not have jumped to full.
    EXPECT_LT(code->fades().opacity(Edge::start), 1) << "fading in, not there at once";
    EXPECT_TRUE(waitUntil([&] { return code->fades().opacity(Edge::start) == 1; }, 1000));
    // Scrolled code slides on under the fade across the padding, not cut at a hard edge inside it:
    // the padding beside the first line holds some of the text's ink, the padding under it none.
    {
        const QImage shown = view_->grab().toImage();
        const QRectF text = code->viewport();
        // A sample of the block's fill, taken 6 pixels inside the frame and 4 below the text,
        // where no letters stand.
        const QRgb fill = shown.pixel(int(code->frame().left()) + 6, int(text.bottom()) + 4);
        bool inked = false;
        // Looks at the padding left of the text, beginning 2 pixels in to miss the frame's
        // outline, and at the top 16 pixels, where the long first line runs. One pixel that
        // differs enough from the fill is sufficient.
        for (int x = int(code->frame().left()) + 2; x < int(text.left()) - 1; ++x)
            for (int y = int(text.top()); y < int(text.top()) + 16; ++y)
                inked = inked || std::abs(qGray(shown.pixel(x, y)) - qGray(fill)) > 16;
        EXPECT_TRUE(inked) << "the text stops short of the padding";
    }

    // The scroll bar's thumb drags the code to its end, where the end fade goes.
    const QPoint thumb = code->scrollBar().center().toPoint();
    QTest::mousePress(view_, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(view_, thumb + QPoint(300, 0));
    // 600 pixels is the width of the whole column and more than the thumb can travel, so the
    // scroll must stop exactly at its range.
    QTest::mouseMove(view_, thumb + QPoint(600, 0));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, thumb + QPoint(600, 0));
    EXPECT_EQ(code->scroll(), code->scrollRange());
    EXPECT_FALSE(code->fades().hidden(Edge::end));
    EXPECT_TRUE(reply_->selectedText().isEmpty()) << "dragging the thumb selects nothing";

    // Under reduced motion a fade shows and hides at once.
    AppTheme::setMotionFlags(false, true);
    // One notch back from the end hides some code at that side again. The fade must be full
    // without any waiting.
    ASSERT_TRUE(turnWheel(over, {120, 0}));
    EXPECT_EQ(code->fades().opacity(Edge::end), 1);
    AppTheme::setMotionFlags(false, false);
}

TEST_F(ReplyMarkdownTest, HighlightingArrivesLaterAndOnlyRepaints) {
    const QString code = QStringLiteral("def answer():\n    return 42");
    show(QStringLiteral("```python\n") + code + QStringLiteral("\n```"));
    // Taken before the colours are waited for, to show afterwards that their arrival does not
    // change the layout.
    const int height = reply_->heightForWidth(600);
    EXPECT_TRUE(
        waitUntil([&] { return CodeHighlighter::shared().cached(code, QStringLiteral("python")).has_value(); }, 20000));
    const auto cached = CodeHighlighter::shared().cached(code, QStringLiteral("python"));
    // The first test asks whether the cache has an entry for this code, the second whether that
    // entry holds a result.
    ASSERT_TRUE(cached && *cached);
    EXPECT_EQ(reply_->heightForWidth(600), height);
    reply_->selectAll();
    EXPECT_EQ(reply_->selectedText(), code);
}

TEST_F(ReplyMarkdownTest, LinksOpenBySchemeThroughTheOpener) {
    // With both flags false a click on the link must do nothing that the opener can see, neither
    // open nor ask.
    struct Case {
        QString target;
        bool opensAtOnce;
        bool asks;
    };
    const std::vector<Case> cases{
        {QStringLiteral("https://example.org/a"), true, false},
        {QStringLiteral("mailto:someone@example.org"), true, false},
        {QStringLiteral("ftp://example.org/file"), false, true},
        {QStringLiteral("docs/readme.md"), false, false},
        {QStringLiteral("#section"), false, false},
    };
    QString text;
    // The blank line after each link makes it a paragraph of its own, so block i belongs to case
    // i.
    for (const Case &c : cases)
        text += QStringLiteral("[link](") + c.target + QStringLiteral(")\n\n");
    show(text);
    ASSERT_EQ(reply_->blocks().size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].target.toStdString());
        opened_.clear();
        confirmed_.clear();
        // Cleared for each case, so a callback kept from an earlier link cannot pass for this
        // one's.
        agree_ = nullptr;
        // The word fills just the start of its piece, so the click goes 8 pixels in from the left
        // and not to the middle.
        click(inside(int(i), 0, 0) + QPoint(8, 0));
        EXPECT_EQ(opened_.size(), cases[i].opensAtOnce ? 1 : 0);
        EXPECT_EQ(confirmed_.size(), cases[i].asks ? 1 : 0);
        if (cases[i].asks) {
            ASSERT_TRUE(agree_);
            // Plays the user agreeing; not until then may the address reach the opener.
            agree_();
            EXPECT_EQ(opened_, QStringList{cases[i].target});
        }
        EXPECT_TRUE(reply_->selectedText().isEmpty());
    }
}

TEST_F(ReplyMarkdownTest, WebImageLoadsOnlyWhenClicked) {
    const QByteArray png = pngOf(QSize(40, 30), Qt::red);
    testing_support::LoopbackHttpServer server;
    server.setHandler([png](const testing_support::RecordedRequest &) {
        return testing_support::ScriptedResponse::text(png, 200, "image/png");
    });
    QNetworkAccessManager network;
    ReplyMarkdownOptions options;
    options.network = &network;
    show(QStringLiteral("![a red box](") + server.baseUrl() + QStringLiteral("/box.png)"), options);
    // Gives a request sent without a click time to reach the server, where the next check would
    // find it.
    QTest::qWait(300);
    EXPECT_TRUE(server.requests().isEmpty());
    // The height with the placeholder; a different height later shows that the picture has taken
    // its place.
    const int before = reply_->heightForWidth(600);

    click(inside(0, 0, 0) + QPoint(30, 0));
    // Waits for the request and the new height together, since the request reaches the server
    // before the picture can be laid out.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1 && reply_->heightForWidth(600) != before; }));
    // Checked again after the picture is in place, to catch a second request for the same image.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().value(0).path, QByteArray("/box.png"));
}

TEST_F(ReplyMarkdownTest, DataImageShowsAtOnce) {
    const QByteArray png = pngOf(QSize(40, 60), Qt::blue);
    // The picture's bytes are part of the address, so no server and no click are involved.
    show(QStringLiteral("![blue](data:image/png;base64,") + QString::fromLatin1(png.toBase64()) + u')');
    // The picture is 60 pixels high, taller than a line of its alternative text, so reaching 60
    // means the picture itself is laid out.
    EXPECT_TRUE(waitUntil([&] { return reply_->pieceRect(0, 0).height() >= 60; }));
}

TEST_F(ReplyMarkdownTest, QuoteItemGetsWhatCopyingWould) {
    QStringList quoted;
    auto *scope = new ReplyQuoteScope(&window_, [&quoted](const QString &text) { quoted.append(text); });
    Q_UNUSED(scope);
    show(QStringLiteral("- alpha\n- beta\n\nA closing paragraph."));
    // Runs from before the first list item to 30 hundredths of the way across the closing
    // paragraph, so the selection spans two blocks.
    drag(inside(0, 0, 0) - QPoint(2, 0), inside(1, 0, 0.3));
    const QString selected = reply_->selectedText();
    // How many letters of the paragraph are taken depends on the font, so just the fixed beginning
    // is checked.
    ASSERT_TRUE(selected.startsWith(QStringLiteral("alpha\nbeta\n")));
    // The test takes ownership of the menu and deletes it at the end.
    std::unique_ptr<QMenu> menu(reply_->contextMenu());
    QAction *quote = nullptr;
    // The item is found by its text in the current language, so the test does not depend on its
    // place in the menu.
    for (QAction *action : menu->actions())
        if (action->text() == AppLocalizations::current().addToComposer())
            quote = action;
    ASSERT_NE(quote, nullptr);
    quote->trigger();
    // One call, with the same text as the selection; the clipboard is compared with it below.
    EXPECT_EQ(quoted, QStringList{selected});
    reply_->copySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), quoted.value(0));
}

TEST_F(ReplyMarkdownTest, StreamingBuildsOnlyTheLastBlockAgain) {
    ReplyMarkdown reply(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond"));
    reply.heightForWidth(500);
    // Taken after the first layout, so the three blocks built for the starting text are already
    // counted.
    const qsizetype built = reply.builtBlocks();
    const QRectF title = reply.pieceRect(0, 0);
    reply.setText(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond paragraph"));
    reply.setText(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond paragraph grows."));
    reply.heightForWidth(500);
    // Each of the two calls to setText built the last block again, even though no layout was asked
    // for in between. The title and the first paragraph were kept.
    EXPECT_EQ(reply.builtBlocks(), built + 2);
    EXPECT_EQ(reply.pieceRect(0, 0), title);
    reply.styleChanged();
    // The new style builds all three blocks again, on top of the two from streaming: 2 + 3 = 5.
    EXPECT_EQ(reply.builtBlocks(), built + 5);
}

}  // namespace
}  // namespace pelto
