#include "features/git/diff_view.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "features/git/diff_colors.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

namespace pelto {
namespace {

QString longDiff(int bodyLines) {
    QString diff = QStringLiteral("@@ -0,0 +1,%1 @@\n").arg(bodyLines - 1);
    for (int i = 1; i < bodyLines; ++i)
        diff += QStringLiteral("+line %1\n").arg(i);
    return diff;
}

TEST(DiffViewTest, SideBySideOnlyWhenAskedAndWideEnough) {
    DiffView view(QStringLiteral("@@ -1,2 +1,2 @@\n a\n-b\n+c\n"), DiffLayout::split);
    const int wide = view.heightForWidth(DiffView::kSideBySideWidth);
    EXPECT_TRUE(view.sideBySide());
    const int narrow = view.heightForWidth(DiffView::kSideBySideWidth - 1);
    EXPECT_FALSE(view.sideBySide());
    // Unified: header, context, removed, added; side by side the last two share a line.
    EXPECT_EQ(narrow - wide, view.rowHeight());
    view.setLayout(DiffLayout::unified);
    view.heightForWidth(1200);
    EXPECT_FALSE(view.sideBySide());
}

TEST(DiffViewTest, SaysWhatItLeavesOut) {
    struct Case {
        const char *name;
        QString diff;
        QString empty;
        QString note;
    };
    const Case cases[] = {
        {"a rename", "diff --git a/a b/b\nrename from a\nrename to b\n", "No changes to show", ""},
        {"binary", "diff --git a/p b/p\nBinary files a/p and b/p differ\n", "Binary file not shown", ""},
        {"2,500 body lines", longDiff(2500), "", "500 more lines not shown"},
        {"2,000 body lines", longDiff(2000), "", ""},
    };
    QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DiffView view(c.diff, DiffLayout::split);
        EXPECT_EQ(view.emptyText(), c.empty);
        EXPECT_EQ(view.noteText(), c.note);
        view.heightForWidth(800);
        QPainter painter(&canvas);
        view.paint(painter, canvas.rect());  // only the rows in the clip are painted
    }
}

TEST(DiffViewTest, DiffColoursAndCounts) {
    EXPECT_EQ(diffColors(AppTheme::light().scheme()).added, QColor(0x1A, 0x7F, 0x37));
    EXPECT_EQ(diffColors(AppTheme::light().scheme()).removed, QColor(0xCF, 0x22, 0x2E));
    EXPECT_EQ(diffColors(AppTheme::dark().scheme()).added, QColor(0x3F, 0xB9, 0x50));
    EXPECT_EQ(diffColors(AppTheme::dark().scheme()).removed, QColor(0xF8, 0x51, 0x49));
    struct Case {
        qint64 added, removed;
        QString plus, minus;
    };
    const Case cases[] = {{0, 0, "+0", ""}, {0, 3, "", "\u22123"}, {2, 5, "+2", "\u22125"}, {4, 0, "+4", ""}};
    for (const Case &c : cases) {
        const DiffCountsBadge badge(c.added, c.removed);
        EXPECT_EQ(badge.addedText(), c.plus);
        EXPECT_EQ(badge.removedText(), c.minus);
    }
}

const QString kSmallDiff = QStringLiteral("@@ -1,3 +1,3 @@\n alpha\n-beta\n+gamma\n delta\n");

// A diff view in a window of its own, driven by real mouse events.
struct ShownDiff {
    QWidget window;
    PaintedElementView *view;
    DiffView *diff;

    ShownDiff(const QString &text, DiffLayout layout, int width) {
        auto element = std::make_unique<DiffView>(text, layout);
        diff = element.get();
        view = new PaintedElementView(std::move(element), &window);
        window.resize(width, 400);
        view->setGeometry(0, 0, width, view->heightForWidth(width));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A point on line `line`, `x` pixels into the text of the side's column.
    QPoint at(int line, int x, DiffView::Side side = DiffView::Side::old) const {
        return {diff->columnRect(side).left() + diff->textStart() + x, diff->lineTop(line) + diff->rowHeight() / 2};
    }
    void drag(QPoint from, QPoint to) const {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
};

TEST(DiffViewTest, DraggedLinesCopyTheirTextsWithoutTheNumbers) {
    using Side = DiffView::Side;
    {
        ShownDiff shown(kSmallDiff, DiffLayout::unified, 500);
        // From the start of the context line to past the end of the added one.
        shown.drag(shown.at(1, 0), shown.at(3, 300));
        EXPECT_EQ(shown.diff->selectedText(), QStringLiteral(" alpha\n-beta\n+gamma"));
        // Begun on the number cells, the selection starts with the line's text.
        shown.drag(QPoint(4, shown.at(1, 0).y()), shown.at(2, 300));
        EXPECT_EQ(shown.diff->selectedText(), QStringLiteral(" alpha\n-beta"));
        QTest::mouseDClick(shown.view, Qt::LeftButton, {}, shown.at(3, 20));
        EXPECT_EQ(shown.diff->selectedText(), QStringLiteral("gamma"));
        // A new text is another diff: nothing of it is selected.
        shown.diff->setDiff(QStringLiteral("@@ -1 +1 @@\n-one\n+two\n"));
        EXPECT_TRUE(shown.diff->selectedText().isEmpty());
    }
    {
        // Side by side, a selection keeps to the side it began on and reads without the marks.
        ShownDiff shown(kSmallDiff, DiffLayout::split, 800);
        ASSERT_TRUE(shown.diff->sideBySide());
        shown.drag(shown.at(1, 0, Side::fresh), shown.at(2, 300, Side::fresh));
        EXPECT_EQ(shown.diff->selectedText(), QStringLiteral("alpha\ngamma"));
        shown.drag(shown.at(1, 0, Side::old), shown.at(3, 300, Side::old));
        EXPECT_EQ(shown.diff->selectedText(), QStringLiteral("alpha\nbeta\ndelta"));
        // Unified, the same selection reads the lines between with their marks.
        shown.diff->setLayout(DiffLayout::unified);
        shown.diff->heightForWidth(800);
        EXPECT_EQ(shown.diff->selectedText(), QStringLiteral("alpha\n-beta\n+gamma\n delta"));
    }
}

TEST(DiffViewTest, LongLinesScrollSidewaysInTheirOwnColumn) {
    using Side = DiffView::Side;
    const QString wide = QString(300, u'x');
    const QString diff = QStringLiteral("@@ -1,2 +1,2 @@\n-") + wide + QStringLiteral("\n+short\n context\n");
    QWheelEvent right(QPointF(), QPointF(), {}, QPoint(-120, 0), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QWheelEvent down(QPointF(), QPointF(), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QWheelEvent shiftedDown(QPointF(), QPointF(), {}, QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                            Qt::NoScrollPhase, false);
    {
        ShownDiff shown(diff, DiffLayout::unified, 500);
        const PaintedScroller &scroll = shown.diff->scroller(Side::old);
        // The whole line can be reached: the column is as wide as its numbers and its longest line.
        EXPECT_GT(scroll.content(), 300 * 6);
        EXPECT_EQ(scroll.viewport(), shown.diff->columnRect(Side::old).width());
        EXPECT_FALSE(shown.diff->wheel(down, shown.at(1, 10))) << "up and down is the chat's";
        EXPECT_TRUE(shown.diff->wheel(right, shown.at(1, 10)));
        EXPECT_TRUE(shown.diff->wheel(shiftedDown, shown.at(1, 10)));
        EXPECT_EQ(scroll.offset(), 120);
        // A press where the text now stands picks the characters scrolled into view, not the first.
        shown.drag(shown.at(1, 0), shown.at(1, 80));
        const QString picked = shown.diff->selectedText();
        EXPECT_FALSE(picked.isEmpty());
        EXPECT_FALSE(picked.startsWith(u'-')) << picked.toStdString();
        // Side by side is another table: neither side starts where the unified column was.
        shown.diff->setLayout(DiffLayout::split);
        shown.diff->heightForWidth(800);
        EXPECT_EQ(shown.diff->scroller(Side::old).offset(), 0);
        EXPECT_EQ(shown.diff->scroller(Side::fresh).offset(), 0);
        shown.diff->setLayout(DiffLayout::unified);
        shown.diff->heightForWidth(500);
        ASSERT_TRUE(shown.diff->wheel(right, shown.at(1, 10)));
        shown.diff->setDiff(kSmallDiff);
        EXPECT_EQ(scroll.offset(), 0);
        EXPECT_FALSE(scroll.scrollable()) << "short lines fit";
        EXPECT_FALSE(shown.diff->wheel(right, shown.at(1, 10)));
    }
    {
        // Side by side the old lines scroll apart from the new ones.
        ShownDiff shown(diff, DiffLayout::split, 800);
        ASSERT_TRUE(shown.diff->sideBySide());
        EXPECT_TRUE(shown.diff->wheel(right, shown.at(1, 10, Side::fresh)));
        EXPECT_EQ(shown.diff->scroller(Side::fresh).offset(), 60);
        EXPECT_EQ(shown.diff->scroller(Side::old).offset(), 0);
    }
}

}  // namespace
}  // namespace pelto
