#include "features/git/diff_view.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "features/git/diff_colors.h"
#include "shared/theme/app_theme.h"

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

}  // namespace
}  // namespace pelto
