/*
 * Checks the usage label style and the digit layout against real font metrics, mostly by comparing
 * widths with each other rather than with fixed pixel counts, so the results don't hang on which
 * font is installed. One test also compares rendered pixels, and the eliding test walks the limits
 * at which a cut changes.
 */
#include "shared/theme/tabular_text.h"
#include "shared/theme/usage_label_style.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace pelto;

namespace {

// The text drawn black on white, wide enough for it.
QImage drawn(const TabularText &text, const QString &line) {
    // The image width follows the measured text, so lines of equal width give images of equal size
    // that can be compared directly.
    QImage image(int(text.width(line)) + 20, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    text.draw(painter, QPointF(0, 28), line);
    return image;
}

TEST(UsageLabelStyle, IsTheSmallLabelMutedWithTabularFigures) {
    for (const ThemeData *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        const TextStyle style = usageLabelStyle(*theme);
        EXPECT_EQ(style.font, theme->text(TextRole::labelSmall).font);
        EXPECT_EQ(style.color, theme->scheme().onSurfaceVariant);
        EXPECT_TRUE(style.tabularFigures);
    }
    AppColorScheme scheme = AppTheme::light().scheme();
    // An invalid muted colour forces the fallback to the ordinary text colour.
    scheme.onSurfaceVariant = QColor();
    EXPECT_EQ(usageLabelStyle(ThemeData(scheme)).color, scheme.onSurface);
}

TEST(TabularText, FiguresTakeEqualCellsOnlyWhenTheStyleAsks) {
    const TextStyle tabular = usageLabelStyle(AppTheme::light());
    TextStyle proportional = tabular;
    proportional.tabularFigures = false;
    const TabularText figures(tabular);
    const TabularText plain(proportional);
    // Both strings hold three digits and the same tail, so equal cells must give equal totals
    // although 1 and 8 may differ in width.
    EXPECT_DOUBLE_EQ(figures.width("111 tokens"), figures.width("888 tokens"));
    EXPECT_DOUBLE_EQ(figures.width("$0.11"), figures.width("$9.08"));
    EXPECT_DOUBLE_EQ(plain.width("111 tokens"), QFontMetricsF(tabular.font).horizontalAdvance("111 tokens"));
    // A figure never narrows its cell below its own advance.
    for (const char *digit : {"0", "1", "4", "7"})
        EXPECT_GE(figures.width(digit), plain.width(digit));

    // What follows a figure starts at the same place whichever figure it is.
    const QImage one = drawn(figures, "1 tokens");
    const QImage eight = drawn(figures, "8 tokens");
    // The first pixel column past the digit's cell; the added 1 makes up for the fraction that
    // int() drops.
    const int after = int(figures.width("0")) + 1;
    EXPECT_TRUE(one.copy(after, 0, one.width() - after, one.height()) ==
                eight.copy(after, 0, eight.width() - after, eight.height()));
    // Shows that the digits themselves were drawn and differ, so the match above isn't just two
    // blank images.
    EXPECT_FALSE(one == eight);
}

TEST(TabularText, ElidesWholeCharactersWithinTheRoom) {
    const TabularText text(usageLabelStyle(AppTheme::light()));
    const QString label = QString::fromUtf8("12K tokens · ≥ $0.42");
    const QString ellipsis = QString(QChar(0x2026));
    EXPECT_EQ(text.elided(label, text.width(label)), label);

    // Three kinds of room: one pixel short of the full label, an exact fit for a chosen start, and
    // a tight fixed width.
    for (qreal room : {text.width(label) - 1, text.width("12K tok") + text.width(ellipsis), qreal(20)}) {
        SCOPED_TRACE(room);
        const QString cut = text.elided(label, room);
        ASSERT_TRUE(cut.endsWith(ellipsis));
        EXPECT_LE(text.width(cut), room);
        // The ellipsis is one QChar, so chopping one leaves the kept start. For the same reason
        // cut.size() is one more than that start, which makes label.left(cut.size()) the next
        // longer candidate.
        EXPECT_TRUE(label.startsWith(cut.chopped(1)));
        // One more character would not have fitted.
        EXPECT_GT(text.width(label.left(cut.size()) + ellipsis), room);
    }
    // Room for exactly the ellipsis still shows it; one pixel less gives an empty string.
    EXPECT_EQ(text.elided(label, text.width(ellipsis)), ellipsis);
    EXPECT_EQ(text.elided(label, text.width(ellipsis) - 1), QString());

    // A character outside the basic plane is kept whole or dropped whole.
    const QString emoji = QString::fromUtf8(
        "ab\xF0\x9F\x98\x80"
        "cd");
    // Half-pixel steps move the cut through the whole string, including around the emoji, which
    // takes two QChars. A high surrogate just before the ellipsis would mean the pair was split.
    for (qreal room = text.width(ellipsis); room < text.width(emoji); room += 0.5) {
        const QString cut = text.elided(emoji, room);
        EXPECT_FALSE(cut.size() >= 2 && cut.at(cut.size() - 2).isHighSurrogate()) << room;
    }
}

}  // namespace
