/*
 * Runs TeX through the renderer and judges the images by proportion rather than against stored
 * pictures: baseline against height, one style's size against another's, and the colour of the
 * drawn pixels. TeX that does not parse is followed through both steps and into the image cache.
 * The last test passes hand-written SVG straight to drawMathSvg(), where the viewBox can be chosen
 * freely.
 */
#include "shared/rendering/math_renderer.h"

#include "testing/wait.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

// The share of the image's pixels that are drawn, and whether every drawn one has the colour.
struct Ink {
    double share = 0;
    bool onlyColour = true;
};

Ink inkOf(const QImage &image, QColor colour) {
    // The drawing is premultiplied; this format holds the plain colour of partly covered pixels,
    // which can then be compared with the text colour.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    Ink ink;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QColor pixel = plain.pixelColor(x, y);
            // Antialiased edges fade out, and at low alpha the recovered colour gets coarse, so
            // pixels below about half opacity are neither counted nor judged.
            if (pixel.alpha() < 128)
                continue;
            ++drawn;
            if (qAbs(pixel.red() - colour.red()) > 8 || qAbs(pixel.green() - colour.green()) > 8 ||
                qAbs(pixel.blue() - colour.blue()) > 8)
                ink.onlyColour = false;
        }
    ink.share = double(drawn) / (plain.width() * plain.height());
    return ink;
}

TEST(MathRenderer, DrawsTexInTheTextColourWithItsBaseline) {
    MathRenderer renderer;
    MathStyle style;
    style.pixelSize = 20;
    style.color = QColor(0x20, 0x60, 0xc0);
    style.devicePixelRatio = 2;
    const std::optional<MathImage> fraction = runTask(renderer.render(QStringLiteral("\\frac{a}{b}"), true, style));
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->image.devicePixelRatio(), 2);
    // The pixel width is rounded up: a logical width of 10.3 at ratio 2 becomes ceil(20.6) = 21,
    // and the excess stays below one pixel.
    EXPECT_NEAR(fraction->image.width(), fraction->size.width() * 2, 1);
    // A fraction stands about as far below the baseline as above it; a line of text hangs above it.
    EXPECT_GT(fraction->baseline, fraction->size.height() * 0.3);
    EXPECT_LT(fraction->baseline, fraction->size.height() * 0.7);
    const Ink ink = inkOf(fraction->image, style.color);
    // The colour check needs this one beside it: onlyColour starts as true and would stay so for a
    // blank image.
    EXPECT_GT(ink.share, 0.02);
    EXPECT_TRUE(ink.onlyColour);

    const std::optional<MathImage> letter = runTask(renderer.render(QStringLiteral("x"), false, style));
    ASSERT_TRUE(letter);
    // The baseline is measured from the top, so for a letter with almost nothing below the line it
    // lies near the bottom edge.
    EXPECT_GT(letter->baseline, letter->size.height() * 0.9);
    EXPECT_LT(letter->size.height(), fraction->size.height());
    // A larger text draws a larger formula.
    style.pixelSize = 40;
    const std::optional<MathImage> larger = runTask(renderer.render(QStringLiteral("x"), false, style));
    ASSERT_TRUE(larger);
    // The logical size is not rounded to whole pixels, so doubling the font size doubles it but
    // for floating-point error.
    EXPECT_NEAR(larger->size.width(), letter->size.width() * 2, 0.01);

    // Display style sets a sum's limits above and below it, text style beside it.
    const QString sum = QStringLiteral("\\sum_{i=1}^{n} i");
    const auto displayed = runTask(renderer.render(sum, true, style));
    const auto inline_ = runTask(renderer.render(sum, false, style));
    ASSERT_TRUE(displayed && inline_);
    EXPECT_GT(displayed->size.height(), inline_->size.height());
    EXPECT_TRUE(renderer.cached(sum, true, style));
    // The default style differs in size, colour and ratio, so its key has no image, although the
    // SVG for this sum is cached.
    EXPECT_FALSE(renderer.cached(sum, true, MathStyle{}));
}

TEST(MathRenderer, GivesNoImageForTexThatDoesNotParse) {
    MathRenderer renderer;
    struct Case {
        const char *tex;
        const char *error;
    };
    const Case cases[] = {
        {"\\frac{a", "Missing close brace"},
        {"\\nosuchmacro{x}", "Undefined control sequence \\nosuchmacro"},
        {"a^b^c", "Double exponent"},
        {"\\begin{matrix} a", "Missing \\end{matrix}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tex);
        const Result<QString, QString> svg = runTask(renderer.svg(QString::fromUtf8(c.tex), true));
        ASSERT_FALSE(svg);
        EXPECT_TRUE(svg.error().contains(QString::fromUtf8(c.error))) << svg.error().toStdString();
        // Text style here and display style above are separate SVG keys, so this call converts the
        // TeX again instead of reusing the failure just cached.
        EXPECT_FALSE(runTask(renderer.render(QString::fromUtf8(c.tex), false, MathStyle{})));
        const auto kept = renderer.cached(QString::fromUtf8(c.tex), false, MathStyle{});
        ASSERT_TRUE(kept);
        EXPECT_FALSE(*kept);
    }
    // One character over the bound is enough: the worker refuses the text before queueing a job.
    EXPECT_FALSE(runTask(renderer.svg(QString(MathRenderer::largestTex + 1, u'x'), false)));
}

// The app's one renderer lives until the program ends, its engine thread with it.
TEST(MathRenderer, IsSharedByTheWholeApp) {
    EXPECT_EQ(&MathRenderer::shared(), &MathRenderer::shared());
    EXPECT_TRUE(runTask(MathRenderer::shared().render(QStringLiteral("a+b"), false, MathStyle{})));
}

TEST(MathImage, RefusesSvgItCannotPlaceOrThatIsTooLarge) {
    const QString svg =
        QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1ex" height="1ex" viewBox="0 -800 %1 1000">)"
                       R"(<rect width="100" height="100" fill="currentColor"/></svg>)");
    // At the default 16 px a width of 500 comes to 500 * 0.016 = 8 pixels. Further down, -5 reads
    // as a number but is not a positive width, and the last SVG has no viewBox to measure by.
    EXPECT_TRUE(drawMathSvg(svg.arg(500), MathStyle{}));
    EXPECT_FALSE(drawMathSvg(svg.arg(1e9), MathStyle{}));
    EXPECT_FALSE(drawMathSvg(svg.arg(-5), MathStyle{}));
    EXPECT_FALSE(drawMathSvg(QStringLiteral("<svg width=\"10\" height=\"10\"></svg>"), MathStyle{}));
}

}  // namespace
}  // namespace pelto
