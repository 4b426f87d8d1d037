/*
 * Checks the shared look of the application: colour roles, contrast, shapes, shadows, motion,
 * icons and the widgets that draw from them. Some tests compare values read from a theme, while
 * others paint into an image or grab a widget and then count or measure pixels, which also catches
 * what the style does on the way to the screen. The installed theme, the motion flags and the
 * language are shared by the whole process, so a test that depends on a particular one sets it
 * first. The widget tests need a running QApplication, and they process events or wait for the
 * window before they measure what a layout or a focus change did.
 */
#include "shared/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_fields.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_style_sheet.h"
#include "shared/theme/app_switch.h"
#include "shared/theme/fade_page_stack.h"
#include "shared/theme/focus_ring.h"
#include "shared/theme/system_appearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDBusVariant>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pelto;

namespace {

// Holds the motion flags for one scope, also when a failed ASSERT leaves the test early. The
// destructor sets both flags to false instead of restoring what was there before, so an inner
// guard would also end the effect of an outer one.
struct MotionFlags {
    MotionFlags(bool disable, bool reduce) { AppTheme::setMotionFlags(disable, reduce); }
    ~MotionFlags() { AppTheme::setMotionFlags(false, false); }
};

// Compares through the member pointers in roles(), so a role missing from that table goes
// unnoticed here. The names come out in table order, and an expected list has to use the same
// order.
QStringList differingRoles(const AppColorScheme &a, const AppColorScheme &b) {
    QStringList names;
    for (const auto &role : AppColorScheme::roles())
        if (a.*(role.member) != b.*(role.member))
            names << QString::fromLatin1(role.name);
    return names;
}

// The bounding box of the drawn (non-transparent) pixels, relative to the image's side.
QRectF inkBounds(const QImage &image) {
    // The bounds start inside out so that the first inked pixel sets all four. An image without
    // ink keeps them that way and yields a width of -1: for 24 px, (-1 - 24 + 1) / 24.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both axes are divided by the width, so the fractions are right for square images. The + 1
    // counts the last inked column and row: ink in columns 6 to 17 of 24 gives left 0.25 and width
    // 12 / 24 = 0.5.
    const qreal side = image.width();
    return QRectF(left / side, top / side, (right - left + 1) / side, (bottom - top + 1) / side);
}

// The image must be cleared first because a new QImage holds uninitialised memory. With a
// transparent ground, alpha alone tells the mark from its surroundings.
QImage markImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    AppMark::paintMark(p, QRectF(QPointF(0, 0), QSizeF(size)), Qt::red);
    return image;
}

}  // namespace

// Lightness is compared between roles of the same scheme, so shades may be tuned freely as long as
// their order holds. The high-contrast pair needs no round of its own, since the next test shows
// that it differs from these two in none of the surfaces.
TEST(AppTheme, SchemesKeepTheDocumentedLightnessOrder) {
    for (const ThemeData *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        const AppColorScheme &s = theme->scheme();
        // Cards stand out lighter than the page, side panels sink darker, in both brightnesses.
        EXPECT_GT(s.surfaceContainerLowest.lightness(), s.surface.lightness()) << s.dark;
        EXPECT_LT(s.surfaceContainerLow.lightness(), s.surface.lightness()) << s.dark;
        EXPECT_EQ(s.surfaceTint.alpha(), 0);
        EXPECT_EQ(s.tertiaryFixed(), s.tertiary);
        EXPECT_EQ(s.onTertiaryFixedVariant(), s.onTertiary);
    }
    // One exact colour for each brightness, because a shift of the whole palette could keep the
    // order checked above.
    EXPECT_EQ(AppTheme::dark().scheme().surfaceContainerLowest, QColor("#282725"));
    EXPECT_EQ(AppTheme::light().scheme().primary, QColor("#1C1A18"));
}

TEST(AppTheme, HighContrastChangesExactlyFourRolesAndWhatDerivesFromThem) {
    // Lists are compared whole, so a fifth changed role fails just as a missing one does. The
    // names stand in the order of roles().
    const QStringList expected = {"primary", "onSurfaceVariant", "outline", "outlineVariant"};
    EXPECT_EQ(differingRoles(AppTheme::dark().scheme(), AppTheme::highContrastDark().scheme()), expected);
    EXPECT_EQ(differingRoles(AppTheme::light().scheme(), AppTheme::highContrastLight().scheme()), expected);
    const ThemeData &hcd = AppTheme::highContrastDark();
    EXPECT_EQ(hcd.interaction().divider, QColor("#5E5A54"));
    // The outline of cards and controls takes the stronger outline so that edges reach 3:1.
    EXPECT_EQ(hcd.interaction().standardOutline, QColor("#9A968F"));
    // The divider has to reach the style sheet as well as the theme's data. The expected text
    // comes from css(), so the test doesn't depend on how a colour is written there.
    EXPECT_TRUE(AppStyleSheet::build(hcd).contains(AppStyleSheet::css(QColor("#5E5A54"))));
    EXPECT_EQ(AppTheme::highContrastLight().scheme().primary, QColor("#000000"));
}

TEST(AppTheme, OutsideColoursFollowBrightness) {
    EXPECT_EQ(AppTheme::light().accentRed(), QColor("#D22630"));
    EXPECT_EQ(AppTheme::highContrastDark().accentRed(), QColor("#F25C5F"));
    EXPECT_EQ(AppTheme::warning(AppTheme::light().scheme()), QColor("#B24C00"));
    EXPECT_EQ(AppTheme::warning(AppTheme::dark().scheme()), QColor("#F0883E"));
    const QColor selection = AppTheme::dark().interaction().selection;
    // rgb() leaves the alpha out of the comparison, so the hue is checked here and the
    // translucency on the next line. QColor stores alpha as an integer, which is why 0.25 needs a
    // tolerance.
    EXPECT_EQ(selection.rgb(), QColor("#8BB8E0").rgb());
    EXPECT_NEAR(selection.alphaF(), 0.25, 0.01);
}

TEST(AppTheme, ContrastRatioFollowsTheWcagFormula) {
    // The formula is (lighter + 0.05) / (darker + 0.05) on relative luminance, so black and white
    // give 1.05 / 0.05 = 21. The lighter colour goes on top whichever argument it is, hence the
    // same result with the two swapped.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor("#777777"), QColor("#777777")), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor("#767676"), Qt::white), 4.54, 0.01);
    // A translucent colour counts as it shows: blended over its background.
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 0), Qt::white), 1.0, 1e-9);
    // Half-transparent black over white shows as middle grey, so both sides should measure the
    // same; the tolerance absorbs the rounding of the channels.
    EXPECT_NEAR(contrastRatio(withAlpha(Qt::black, 0.5), Qt::white),
                contrastRatio(QColor::fromRgbF(0.5, 0.5, 0.5), Qt::white), 0.01);
}

// Every theme keeps text, hints and menu edges readable and its focus and switch thumb visible; the
// high-contrast pair also gives edges, tracks, scroll bars, selected segments and disabled text the
// WCAG minimums (3:1 for shapes, 4.5:1 for text) against every surface that controls sit on, and a
// wider focus ring.
TEST(AppTheme, ContrastReachesTheMinimumsInEveryTheme) {
    struct Case {
        const char *name;
        const ThemeData *theme;
    };
    const Case cases[] = {{"light", &AppTheme::light()},
                          {"dark", &AppTheme::dark()},
                          {"highContrastLight", &AppTheme::highContrastLight()},
                          {"highContrastDark", &AppTheme::highContrastDark()}};
    for (const Case &c : cases) {
        const AppColorScheme &s = c.theme->scheme();
        const InteractionColors &ix = c.theme->interaction();
        // Strict themes are measured against the whole table below, the other two against the rows
        // marked for every theme.
        const bool strict = c.theme->highContrast();
        // One role with the lowest ratio it may have on any of the grounds. With everyTheme false,
        // the row counts in the high-contrast themes alone.
        struct Pair {
            const char *what;
            QColor colour;
            qreal minimum;
            bool everyTheme;
        };
        const Pair pairs[] = {
            {"onSurface", s.onSurface, 4.5, true},
            {"onSurfaceVariant", s.onSurfaceVariant, 4.5, true},
            {"placeholder", ix.placeholder, 4.5, true},
            {"focusRing", ix.focusRing, 3, true},
            {"disabledText", ix.disabledText, 4.5, false},
            {"standardOutline", ix.standardOutline, 3, false},
            {"track", ix.track, 3, false},
            {"trackSide", ix.trackSide, 3, false},
            {"thumb", ix.thumb, 3, false},
            {"scrollThumb", ix.scrollThumb, 3, false},
            // A selected segment or chip against its unselected neighbours (which show the ground).
            {"selectedFill", ix.selectedFill, 3, false},
        };
        // The surfaces a control can sit on. Each role is measured on all four, so a high-contrast
        // theme goes through 11 x 4 = 44 checks and an ordinary one through 4 x 4 = 16.
        const std::pair<const char *, QColor> grounds[] = {{"surface", s.surface},
                                                           {"surfaceContainerLowest", s.surfaceContainerLowest},
                                                           {"surfaceContainerLow", s.surfaceContainerLow},
                                                           {"surfaceContainerHighest", s.surfaceContainerHighest}};
        for (const Pair &pair : pairs) {
            // Skipped rows are no failure: an ordinary theme may draw softer edges and tracks than
            // these minimums.
            if (!pair.everyTheme && !strict)
                continue;
            for (const auto &[groundName, ground] : grounds)
                EXPECT_GE(contrastRatio(pair.colour, ground), pair.minimum)
                    << c.name << ": " << pair.what << " on " << groundName;
        }
        // A menu's edge against the page, card or side panel it opens over.
        for (const QColor &under : {s.surface, s.surfaceContainerLowest, s.surfaceContainerLow})
            EXPECT_GE(contrastRatio(ix.popupOutline, under), 1.5)
                << c.name << ": menu edge on " << under.name().toStdString();
        // The thumb against the track it rides on, in both positions.
        EXPECT_GE(contrastRatio(ix.thumbOn, s.primary), 3) << c.name << ": thumb on the filled track";
        EXPECT_GE(contrastRatio(ix.onSelectedFill, ix.selectedFill), 4.5) << c.name << ": selected segment label";
        if (strict) {
            for (const auto &[groundName, ground] : grounds) {
                // The empty track may be translucent, and contrastRatio expects an opaque
                // background. Blending it with the ground first gives the colour the thumb is
                // really seen against.
                const QColor shown = composited(ix.switchTrack, ground);
                EXPECT_GE(contrastRatio(ix.thumb, shown), 3)
                    << c.name << ": thumb on the empty track on " << groundName;
                // "On" differs from "off" by its fill, not only by where the thumb sits.
                EXPECT_GE(contrastRatio(s.primary, shown), 3) << c.name << ": filled against empty track";
            }
            // Disabled text stays readable yet reads apart from secondary text.
            EXPECT_GE(contrastRatio(ix.disabledText, s.onSurfaceVariant), 1.5) << c.name;
        }
        // The width is part of the contract with the drawing code: 3 px in high contrast,
        // otherwise the default of 2.
        EXPECT_EQ(ix.focusRingWidth, strict ? 3 : 2) << c.name;
    }
}

// The roles above as the user sees them: a field's hint and a scroll bar's thumb, measured on the
// drawn pixels, since the style sheet engine can put its own colour over the palette's.
TEST(AppStyleSheet, HintsAndScrollThumbsShowInTheThemesRoles) {
    // The window is built anew in each round, after install(), so its widgets are created under
    // the theme being measured and carry nothing over from the round before.
    for (const ThemeData *theme : {&AppTheme::light(), &AppTheme::highContrastLight(), &AppTheme::highContrastDark()}) {
        AppTheme::install(*theme);
        const QColor ground = theme->scheme().surface;
        QWidget window;
        window.resize(320, 240);
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Search files"));
        column->addWidget(field);
        auto *scroll = new QScrollArea;
        auto *tall = new QWidget;
        // Content 2000 px tall in a window of 240 forces the vertical scroll bar to appear.
        tall->setMinimumSize(100, 2000);
        scroll->setWidget(tall);
        column->addWidget(scroll);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The hint's strongest pixel is its colour; antialiased edges only get fainter.
        const QImage hint = field->grab().toImage();
        // Starts at 1, the lowest ratio there is. The scan covers seven rows around the middle and
        // stays 12 px away from both ends, so the field's border can't be taken for the hint.
        qreal strongest = 1;
        for (int y = hint.height() / 2 - 3; y <= hint.height() / 2 + 3; ++y)
            for (int x = 12; x < hint.width() - 12; ++x)
                strongest = std::max(strongest, contrastRatio(hint.pixelColor(x, y), ground));
        EXPECT_GE(strongest, 4.5) << "hint on " << ground.name().toStdString();

        // The thumb is 6 px wide (the bar's 10 less 2 each side), 3:1 in high contrast.
        QScrollBar *bar = scroll->verticalScrollBar();
        const QImage shot = bar->grab().toImage();
        // The area hasn't been scrolled, so the thumb lies at the top of the bar and row 20 cuts
        // through it.
        const int y = 20;
        int width = 0;
        QColor thumb;
        // Column 0 belongs to the empty margin and serves as the reference: each pixel that
        // differs from it counts as thumb. In a bar of 10 with 2 px free on each side, that leaves
        // columns 2 to 7, which is 6.
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != shot.pixelColor(0, y)) {
                ++width;
                thumb = shot.pixelColor(x, y);
            }
        EXPECT_EQ(width, 6) << ground.name().toStdString();
        if (theme->highContrast())
            EXPECT_GE(contrastRatio(thumb, ground), 3) << ground.name().toStdString();
    }
    // The installed theme outlives the test, so the light one is put back for those that follow.
    AppTheme::install(AppTheme::light());
}

TEST(AppTheme, TextRolesChangeOnlyWhatTheTableSays) {
    const ThemeData &t = AppTheme::light();
    // The weights of 600 here and below hold for English. Chinese text asks for 500 in their
    // place, as the last test shows, so this test relies on the language being English when the
    // theme is built.
    EXPECT_EQ(t.text(TextRole::titleMedium).font.weight(), 600);
    EXPECT_EQ(t.text(TextRole::titleSmall).font.weight(), 600);
    EXPECT_DOUBLE_EQ(t.text(TextRole::bodyLarge).lineHeight, 1.55);
    EXPECT_DOUBLE_EQ(t.text(TextRole::bodyMedium).lineHeight, 1.45);
    EXPECT_NEAR(t.text(TextRole::labelMedium).font.letterSpacing(), 0.1, 1.0 / 64);  // Qt keeps 1/64 px
    EXPECT_DOUBLE_EQ(t.text(TextRole::labelLarge).font.letterSpacing(), 0);
    EXPECT_EQ(t.text(TextRole::headlineSmall).font.weight(), 400);
    // Casting the index relies on TextRole running from 0 to 14 without gaps, the same assumption
    // ThemeData::text() makes when it indexes its array.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(t.text(TextRole(i)).color, t.scheme().onSurface);
    // The display variant may change weight and letter spacing but must leave the size alone, so
    // it can be applied to any role.
    const QFont display = AppTheme::display(t.text(TextRole::bodySmall).font);
    EXPECT_EQ(display.weight(), 600);
    EXPECT_NEAR(display.letterSpacing(), -0.6, 1.0 / 64);
    EXPECT_EQ(display.pixelSize(), t.text(TextRole::bodySmall).font.pixelSize());
}

TEST(AppTheme, ContinuousBecomesAPillFrom999) {
    const QRectF wide(0, 0, 200, 40);
    EXPECT_FALSE(AppTheme::isStadium(998));
    EXPECT_TRUE(AppTheme::isStadium(999));
    EXPECT_TRUE(AppTheme::isStadium(5000));
    // A pill's ends are half circles: the point at the middle of the left end lies on the edge.
    const QPainterPath pill = AppTheme::continuous(wide, 999);
    // The ends have a radius of 20 around (20, 20). The point (1, 20) is 19 away and so inside,
    // while (3, 3) is about 24 away and so outside, although both lie within the rectangle.
    EXPECT_TRUE(pill.contains(QPointF(1, 20)));
    EXPECT_FALSE(pill.contains(QPointF(3, 3)));
    // Plain corners keep their straight sides.
    const QPainterPath card = AppTheme::continuous(QRectF(0, 0, 200, 200), 16);
    // Half a pixel in from the middle of an edge must still be inside: the rounding of the corners
    // may not eat into the sides.
    EXPECT_TRUE(card.contains(QPointF(100, 0.5)));
    EXPECT_TRUE(card.contains(QPointF(0.5, 100)));
    EXPECT_FALSE(card.contains(QPointF(1, 1)));
    // Equal bounds mean that the outline touches all four edges and bulges past none. The next
    // line asks the same of a radius of 0.
    EXPECT_EQ(card.boundingRect(), QRectF(0, 0, 200, 200));
    EXPECT_EQ(AppTheme::continuous(QRectF(0, 0, 10, 10), 0).boundingRect(), QRectF(0, 0, 10, 10));
}

// A pill's 1 px side must follow the round ends of its fill: no ink more than a pixel outside the
// true stadium of the shape, whatever its proportions.
TEST(AppTheme, PillSideStaysOnTheRoundEnds) {
    struct Case {
        QSizeF size;
        qreal radius;
    };
    // Wide, tall and square shapes, one with odd sides whose radius falls on a half pixel (21 / 2
    // = 10.5), and a radius far beyond the pill threshold.
    const Case cases[] = {{{200, 40}, 999}, {{40, 200}, 999}, {{40, 40}, 999}, {{33, 21}, 999}, {{120, 32}, 5000}};
    for (const Case &c : cases) {
        QImage image(c.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // The fill is transparent, so whatever ink is found below comes from the side. The
            // painter's block ends before the pixels are read, which finishes the drawing.
            AppTheme::paintContinuous(p, QRectF(QPointF(0, 0), c.size), c.radius, Qt::transparent, Qt::red);
        }
        const qreal r = std::min(c.size.width(), c.size.height()) / 2;
        int stray = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const qreal px = x + 0.5, py = y + 0.5;
                // Clamping a pixel's centre gives the nearest point on the middle line of the
                // stadium, and the distance from there minus r tells how far outside it lies. In
                // 200 x 40 with r = 20, pixel (0, 0) is measured from (20, 20): 27.6 - 20 = 7.6,
                // so it must be clear. As r is half the shorter side, the clamp's limits meet on
                // that axis but never cross.
                const qreal cx = std::clamp(px, r, c.size.width() - r), cy = std::clamp(py, r, c.size.height() - r);
                if (std::hypot(px - cx, py - cy) - r > 1 && qAlpha(image.pixel(x, y)) > 0)
                    ++stray;
            }
        EXPECT_EQ(stray, 0) << c.size.width() << "x" << c.size.height() << " radius " << c.radius;
    }
}

TEST(AppTheme, MovementStopsWhenThePlatformAsksForLessMotion) {
    using namespace std::chrono_literals;
    {
        // Each block has its own guard, so the flags are back to false before the next combination
        // is set.
        MotionFlags flags(false, false);
        EXPECT_EQ(AppTheme::movement(nullptr, 220ms), 220ms);
        EXPECT_FALSE(AppTheme::reduceMotion());
    }
    {
        MotionFlags flags(true, false);  // animations disabled, reduce-motion flag off
        EXPECT_EQ(AppTheme::movement(nullptr, 220ms), 0ms);
        EXPECT_TRUE(AppTheme::reduceMotion());
    }
    {
        MotionFlags flags(false, true);
        // The reduce-motion flag is enough by itself. This goes through the overload for plain
        // milliseconds, which has to agree with the chrono one.
        EXPECT_EQ(AppTheme::movement(nullptr, 160), 0);
    }
}

TEST(AppTheme, RaisedShadowsScaleWithLiftAndBrightness) {
    const auto light = AppTheme::raisedShadow(AppTheme::light().scheme());
    // An ASSERT, because the lines below index into the list. The first shadow is the tight one at
    // the edge, the second the wide soft one beneath.
    ASSERT_EQ(light.size(), 2);
    EXPECT_EQ(light[0].offset, QPointF(0, 1));
    EXPECT_EQ(light[0].blur, 2);
    EXPECT_NEAR(light[0].color.alphaF(), 0.04, 0.005);
    EXPECT_EQ(light[1].offset, QPointF(0, 8));
    EXPECT_EQ(light[1].blur, 24);
    // This sample differs from the first in both lift and brightness: the tight shadow's alpha
    // goes from 0.04 to 0.36 and the wide one's blur from 24 to 32.
    const auto lifted = AppTheme::raisedShadow(AppTheme::dark().scheme(), true);
    EXPECT_NEAR(lifted[0].color.alphaF(), 0.36, 0.005);
    EXPECT_NEAR(lifted[1].color.alphaF(), 0.42, 0.005);
    EXPECT_EQ(lifted[1].blur, 32);
}

TEST(AppTheme, PopUpShadowRoomHoldsTheWholeShadow) {
    // A window's transparent room that is smaller than the shadow cuts it off in a visible straight edge.
    const QImage canvas = [] {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    for (bool lifted : {false, true}) {
        const QMargins room = AppTheme::raisedShadowMargins(lifted);
        // Each round paints on its own copy of the empty canvas, so the resting shadow can't be
        // mistaken for the lifted one.
        QImage image = canvas;
        QPainter painter(&image);
        // The body leaves at least 100 px free on each side, so a shadow that reaches past its
        // margins still lands on the image, where it can be seen.
        const QRect body(100, 100, 120, 60);
        AppTheme::paintRaisedShadow(painter, body, 12, AppTheme::dark().scheme(), lifted);
        painter.end();
        // The size a pop-up window would have around this body. Outside it the alpha must be
        // exactly 0, since even a faint remainder would end in a visible line; the ASSERT stops at
        // the first such pixel instead of reporting thousands.
        const QRect window = body.marginsAdded(room);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!window.contains(x, y))
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << "lifted " << lifted << " at " << x << "," << y;
        EXPECT_GT(room.bottom(), room.top());  // the light casts it downwards
    }
}

TEST(SystemAppearance, PortalValuesChooseTheTheme) {
    struct Case {
        const char *nameSpace, *key;
        QVariant value;
        Appearance expected;
    };
    // Each row changes one setting and lists the whole result. The first flag follows
    // color-scheme, where 1 means dark while 2 and 0 stay light, the second contrast and the third
    // reduced-motion. The fourth is inverted: enable-animations has to be false to set it. An
    // unknown namespace leaves the defaults.
    const QList<Case> cases = {
        {"org.freedesktop.appearance", "color-scheme", QVariant(uint(1)), {true, false, false, false}},
        {"org.freedesktop.appearance", "color-scheme", QVariant(uint(2)), {false, false, false, false}},
        {"org.freedesktop.appearance", "color-scheme", QVariant(uint(0)), {false, false, false, false}},
        {"org.freedesktop.appearance", "contrast", QVariant(uint(1)), {false, true, false, false}},
        {"org.freedesktop.appearance", "reduced-motion", QVariant(uint(1)), {false, false, true, false}},
        {"org.gnome.desktop.interface", "enable-animations", QVariant(false), {false, false, false, true}},
        {"org.freedesktop.appearance", "color-scheme", QVariant(QStringLiteral("dark")), {}},  // wrong type: ignored
        {"org.example", "color-scheme", QVariant(uint(1)), {}},
    };
    for (const Case &c : cases) {
        // A fresh value for every row, so that a flag set by an earlier one can't hide a setting
        // that was ignored.
        Appearance a;
        SystemAppearance::applySetting(a, QString::fromLatin1(c.nameSpace), QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(a, c.expected) << c.nameSpace << " " << c.key;
    }
    // Addresses are compared, so themeFor has to return the shared theme itself and not an equal
    // copy. The braces fill the brightness first and the contrast second; an empty pair gives the
    // light theme.
    EXPECT_EQ(&SystemAppearance::themeFor(ThemeMode::system, {}), &AppTheme::light());
    EXPECT_EQ(&SystemAppearance::themeFor(ThemeMode::system, {true, false}), &AppTheme::dark());
    EXPECT_EQ(&SystemAppearance::themeFor(ThemeMode::system, {true, true}), &AppTheme::highContrastDark());
    // A mode chosen by the user overrides the system's brightness but not its contrast: a dark,
    // high-contrast system still gives high-contrast light.
    EXPECT_EQ(&SystemAppearance::themeFor(ThemeMode::light, {true, true}), &AppTheme::highContrastLight());
    EXPECT_EQ(&SystemAppearance::themeFor(ThemeMode::dark, {false, false}), &AppTheme::dark());
}

TEST(SystemAppearance, WithoutAPortalTheAppearanceStaysLight) {
    // No desktop portal runs here: reading must give up quietly and leave the defaults.
    SystemAppearance appearance;
    int changes = 0;
    QObject::connect(&appearance, &SystemAppearance::changed, [&changes] { ++changes; });
    appearance.start(300);
    // Waits longer than the 300 passed to start() and keeps the event loop running, so a late
    // change would still be counted.
    QTest::qWait(500);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(appearance.appearance(), Appearance{});
}

TEST(AppIcons, EveryCodePointDrawsInTheColourAsked) {
    const QList<char16_t> points = AppIcons::codePoints();
    ASSERT_GE(points.size(), 40);
    // These are named one by one because the count above would still pass with one of them
    // missing.
    for (char16_t needed : {AppIcons::back, AppIcons::brokenImage, AppIcons::arrowDown, AppIcons::previous,
                            AppIcons::next, AppIcons::arrowUp, AppIcons::close, AppIcons::save, AppIcons::fullScreen,
                            AppIcons::search, AppIcons::zoomIn, AppIcons::zoomOut})
        EXPECT_TRUE(points.contains(needed)) << std::hex << int(needed);
    for (char16_t point : points) {
        const QImage image = AppIcons::pixmap(point, 24, QColor(10, 200, 30)).toImage();
        int inked = 0;
        bool onlyThatColour = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 255)
                    continue;  // edge pixels blend; solid ones must be exactly the colour
                ++inked;
                if (c.red() != 10 || c.green() != 200 || c.blue() != 30)
                    onlyThatColour = false;
            }
        // A glyph that is blank or a mere speck fails here; without this check it would pass the
        // colour test, having no solid pixel to compare.
        EXPECT_GT(inked, 8) << std::hex << int(point);
        EXPECT_TRUE(onlyThatColour) << std::hex << int(point);
    }
    EXPECT_FALSE(AppIcons::has(0xE999));
}

TEST(AppIcons, MirroredGlyphsAreFlipped) {
    const QImage plain = AppIcons::pixmap(AppIcons::back, 24, Qt::black).toImage();
    const QImage mirrored = AppIcons::pixmap(AppIcons::back, 24, Qt::black, 1.0, true).toImage();
    // Anti-aliasing may round differently on either side, so compare coverage with a small tolerance.
    auto difference = [](const QImage &a, const QImage &b) {
        // Sums the differences in alpha, where 255 stands for one fully covered pixel. The second
        // image is read at the first one's coordinates, so both need the same size.
        int total = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                total += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
        return total;
    };
    // Flipping the plain glyph must reproduce the mirrored one to within three pixels' worth of
    // coverage. The next line asks for a difference of more than twenty between plain and
    // mirrored, which fails if the flag has no effect.
    EXPECT_LT(difference(plain.mirrored(true, false), mirrored), 255 * 3);
    EXPECT_GT(difference(plain, mirrored), 255 * 20);
}

TEST(AppMark, SameFigureAtEveryScaleFittingTheShorterSide) {
    // The bounds are fractions of the side, so the two sizes can be compared directly. At 24 px
    // one pixel is already about 0.04, which is why the tolerances are this wide.
    const QRectF small = inkBounds(markImage({24, 24}));
    const QRectF large = inkBounds(markImage({240, 240}));
    EXPECT_NEAR(small.width(), large.width(), 0.1);
    EXPECT_NEAR(small.height(), large.height(), 0.1);
    EXPECT_NEAR(small.center().x(), large.center().x(), 0.06);
    // In a wide area the figure follows the shorter side and sits in the middle.
    const QImage wide = markImage({300, 100});
    int left = 300, right = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            if (qAlpha(wide.pixel(x, y)) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The shorter side is 100, so the figure fits a square of 100 in the middle of 300, which
    // spans x from 100 to 200.
    EXPECT_GE(left, 100);
    EXPECT_LE(right, 200);
    // The holes are erased: the centre of a petal's hole stays transparent.
    const QImage big = markImage({240, 240});
    // The sampled point is (120, 60): up from the centre by 0.2 of the side, which is 48, and then
    // by another 0.05, which is 12.
    EXPECT_LT(qAlpha(big.pixel(120, 120 - int(0.2 * 240) - int(0.05 * 240))), 255);
}

TEST(AppMark, LaysItselfOutAsASquareAndTakesTheAccentRedByDefault) {
    AppMark mark(48);
    EXPECT_EQ(mark.size(), QSize(48, 48));
    mark.setSide(96);
    EXPECT_EQ(mark.size(), QSize(96, 96));
    // No colour was given to the mark, so it has to use the accent of whichever theme is
    // installed; hence current() below and not a fixed theme. grab() renders the widget without it
    // being shown.
    const QImage image = mark.grab().toImage();
    bool sawRed = false;
    for (int y = 0; y < image.height() && !sawRed; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == AppTheme::current().accentRed().rgb())
                sawRed = true;
    EXPECT_TRUE(sawRed);
}

TEST(AppDropdown, WithoutCallbackItIsDisabledAndNeverOpens) {
    QWidget host;
    AppDropdown<int> dropdown(1, {{1, "One"}, {2, "Two"}}, nullptr, "Label", {}, std::nullopt, &host);
    host.show();
    EXPECT_FALSE(dropdown.isEnabled());
    // Called directly because a disabled widget gets no mouse clicks: the dropdown itself has to
    // refuse to open.
    dropdown.showPopup();
    EXPECT_FALSE(dropdown.menuOpen());
    EXPECT_FALSE(dropdown.view()->isVisible());
    EXPECT_EQ(dropdown.shownText(), "One");
}

TEST(AppDropdown, WidthIsExactOrTheParents) {
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a width of its own the dropdown follows its parent. The layout's margins are 0, so
    // it should get the full 500.
    auto *stretch = new AppDropdown<int>(
        std::nullopt, {{1, "One"}}, [](int) {}, {}, "Pick");
    layout->addWidget(stretch);
    host.resize(500, 60);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(stretch->width(), 500);
    // The label needs more than 140 px, yet the given width wins. The fixed size policy keeps a
    // layout from stretching it later.
    AppDropdown<int> fixed(
        std::nullopt, {{1, "A much longer label than fits"}}, [](int) {}, {}, {}, 140);
    EXPECT_EQ(fixed.width(), 140);
    EXPECT_EQ(fixed.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

// In a row each dropdown keeps the width its text needs and the one with the longest text takes
// the room left over; when the row is short, only the long text gives way.
TEST(AppDropdown, ARowGivesTheFreeWidthToTheLongestText) {
    AppTheme::install(AppTheme::light());
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The three fields cover a chosen value, an empty field that shows its hint, and one without a
    // callback, which is disabled. The first has the longest text and should be the one that gives
    // way.
    auto *model = new AppDropdown<QString>(
        QStringLiteral("s"), {{QStringLiteral("s"), QStringLiteral("Claude Sonnet 5.5")}}, [](QString) {},
        QStringLiteral("Model"));
    auto *effort = new AppDropdown<QString>(
        std::nullopt, {{QStringLiteral("a"), QStringLiteral("A")}}, [](QString) {}, QString(),
        QStringLiteral("Effort"));
    auto *access = new AppDropdown<QString>(QStringLiteral("ro"), {{QStringLiteral("ro"), QStringLiteral("Read only")}},
                                            nullptr, QStringLiteral("Access"));
    for (QWidget *field :
         {static_cast<QWidget *>(model), static_cast<QWidget *>(effort), static_cast<QWidget *>(access)})
        row->addWidget(field);
    fitDropdownRow(row);
    // The wide row has room to spare and the narrow one too little, so the model field first grows
    // past its text and then shrinks below it.
    for (const int width : {520, 385}) {
        window.setFixedWidth(width);
        window.show();
        // Lays the row out at once instead of waiting for an event, so the widths below belong to
        // this round.
        row->activate();
        EXPECT_EQ(effort->width(), effort->naturalWidth()) << width;
        EXPECT_EQ(access->width(), access->naturalWidth()) << width;
        // The 24 is two gaps of 12, so at 520 the first field gets 496 less the natural widths of
        // the other two.
        EXPECT_EQ(model->width(), width - 24 - effort->width() - access->width()) << width;
    }
    // Refers to the last round: at 385 the long text no longer fits.
    EXPECT_LT(model->width(), model->naturalWidth());
}

TEST(AppDropdown, ChoosingCallsBackWithTheValueButKeepsTheCallersValue) {
    QWidget host;
    QList<QString> chosen;
    AppDropdown<QString> dropdown(
        QStringLiteral("a"), {{"a", "Alpha"}, {"b", "Beta"}}, [&chosen](QString v) { chosen << v; }, "Letter", {}, 200,
        &host);
    host.show();
    QTest::mouseClick(&dropdown, Qt::LeftButton);
    ASSERT_TRUE(dropdown.menuOpen());
    EXPECT_TRUE(dropdown.view()->isVisible());
    // Stands in for a pick of the second entry. The callback receives its value, b, and the menu
    // closes, but the shown entry stays the caller's to change.
    emit dropdown.activated(1);
    EXPECT_EQ(chosen, QList<QString>{"b"});
    EXPECT_FALSE(dropdown.menuOpen());
    EXPECT_EQ(dropdown.shownText(), "Alpha");  // the field shows the caller's value until it changes it
    // Typing never filters or picks entries.
    dropdown.setFocus();
    // An ordinary combo box would jump to Beta on these keys. Here the list of chosen values must
    // not grow and the index must stay at 0.
    QTest::keyClicks(&dropdown, "be");
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(dropdown.currentIndex(), 0);
}

TEST(SearchPrefixIcon, LeavesRoomForTheGlyphBeforeTheText) {
    QLineEdit field;
    searchPrefixIcon(&field, AppIcons::search, 20, 16);
    field.resize(300, 40);
    field.show();
    QApplication::processEvents();
    // The padding is the 16 before the glyph, its 20 and another 8 between glyph and text.
    EXPECT_TRUE(field.styleSheet().contains("padding-left: 44px"));
    const QList<QWidget *> children = field.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The glyph is recognised by its size, as nothing else identifies it among the field's
    // children.
    const auto glyph =
        std::find_if(children.begin(), children.end(), [](QWidget *w) { return w->size() == QSize(20, 20); });
    ASSERT_NE(glyph, children.end());
    EXPECT_EQ((*glyph)->x(), 16);
    // Centred in the field's height: (40 - 20) / 2 = 10.
    EXPECT_EQ((*glyph)->y(), 10);
}

TEST(FadePageStack, PagesCrossThroughTheSurface) {
    struct Case {
        qreal t, outgoing, incoming;
    };
    // At 0.3 both pages are fully transparent, so the old one is gone before the new one begins to
    // show and the two never mix.
    for (const Case &c : QList<Case>{{0, 1, 0}, {0.3, 0, 0}, {1, 0, 1}}) {
        EXPECT_NEAR(FadePageStack::outgoingOpacity(c.t), c.outgoing, 1e-9) << c.t;
        EXPECT_NEAR(FadePageStack::incomingOpacity(c.t), c.incoming, 1e-9) << c.t;
    }
    // Ease-in on the way out (slow start), ease-out on the way in (fast start).
    EXPECT_GT(FadePageStack::outgoingOpacity(0.15), 0.5);
    EXPECT_GT(FadePageStack::incomingOpacity(0.65), 0.5);
}

TEST(FadePageStack, UnderReduceMotionAPushedPageShowsAtOnce) {
    FadePageStack stack;
    stack.resize(400, 300);
    stack.show();
    stack.push(new QWidget);
    auto *second = new QWidget;
    {
        // Covers the second push alone. The third comes after the guard has cleared the flags and
        // must animate, which shows that the flag made the difference.
        MotionFlags flags(false, true);
        stack.push(second);
        EXPECT_FALSE(stack.transitioning());
        EXPECT_EQ(stack.currentPage(), second);
    }
    auto *third = new QWidget;
    stack.push(third);
    EXPECT_TRUE(stack.transitioning());
    // The new page counts as current from the start of the transition, not from its end.
    EXPECT_EQ(stack.currentPage(), third);
    EXPECT_TRUE(QTest::qWaitFor([&stack] { return !stack.transitioning(); }, 2000));
    // Three pages were pushed, so one pop leaves two with the second on top.
    stack.pop();
    EXPECT_EQ(stack.currentPage(), second);
    EXPECT_EQ(stack.depth(), 2);
}

TEST(AppSwitch, ClickTogglesAndTheThumbFollows) {
    // With less motion the thumb jumps to its end position, so it can be checked as exactly 0 or 1
    // right after each change.
    MotionFlags flags(false, true);
    AppSwitch toggle;
    toggle.show();
    EXPECT_EQ(toggle.position(), 0);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.position(), 1);
    // A change made in code has to move the thumb just as a click does.
    toggle.setChecked(false);
    EXPECT_EQ(toggle.position(), 0);
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
}

// Every control shows where keyboard focus is, filled buttons included: a 2 px ring in the theme's
// focus colour, 1 px clear of the control; focus taken with the pointer shows no ring.
TEST(FocusRing, FollowsKeyboardFocusAroundTheControlAndHidesForThePointer) {
    AppTheme::install(AppTheme::dark());
    QWidget window;
    window.setFixedSize(320, 120);
    auto *row = new QHBoxLayout(&window);
    // The margins leave room for the ring around the buttons and a stretch of bare background,
    // which is sampled at (10, 10) below.
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);
    auto *filled = new QPushButton(QStringLiteral("Save"));
    filled->setProperty("variant", "filled");
    auto *danger = new QPushButton(QStringLiteral("Delete"));
    danger->setProperty("variant", "danger");
    auto *field = new QLineEdit;
    for (QWidget *w : {static_cast<QWidget *>(filled), static_cast<QWidget *>(danger), static_cast<QWidget *>(field)})
        row->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus belongs to the active window, so nothing below can be relied on until this
    // one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor ring = AppTheme::dark().interaction().focusRing;
    // The window's first focus comes without a key and shows no ring; start from a click.
    field->setFocus(Qt::MouseFocusReason);

    for (QPushButton *button : {filled, danger}) {
        // The reason passed here is what marks the focus as coming from the keyboard; the same
        // call with MouseFocusReason must show no ring.
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        auto *frame = window.findChild<QFocusFrame *>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->widget(), button);
        EXPECT_TRUE(frame->isVisible());
        const QImage shot = window.grab().toImage();
        // The ring's middle, 2 px left of the button, and the clear pixel between ring and button.
        const int y = button->geometry().center().y();
        // Going left from the button, one pixel is clear and the next two are ring, so x - 2 hits
        // the ring and x - 5 the bare background.
        const QColor onRing = shot.pixelColor(button->x() - 2, y);
        // Sums the differences of the three channels. Up to 59 is accepted because antialiasing
        // may blend the ring with the ground.
        EXPECT_LT(std::abs(onRing.red() - ring.red()) + std::abs(onRing.green() - ring.green()) +
                      std::abs(onRing.blue() - ring.blue()),
                  60)
            << button->text().toStdString() << " " << onRing.name().toStdString();
        EXPECT_EQ(shot.pixelColor(button->x() - 5, y), shot.pixelColor(10, 10)) << "the ring is only 2 px wide";
    }

    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    auto *frame = window.findChild<QFocusFrame *>();
    // A frame that was hidden and one that no longer exists are both fine, as neither is drawn.
    EXPECT_TRUE(frame == nullptr || !frame->isVisible());
    // Shift+Tab is keyboard focus too, and the ring has to come back after the pointer has hidden
    // it.
    filled->setFocus(Qt::BacktabFocusReason);
    QApplication::processEvents();
    frame = window.findChild<QFocusFrame *>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widget(), filled);
    EXPECT_TRUE(frame->isVisible());
}

// The check box is drawn from the theme like the switch beside it.
TEST(AppStyle, CheckBoxTakesTheThemesColours) {
    AppTheme::install(AppTheme::light());
    const AppColorScheme &s = AppTheme::light().scheme();
    QWidget window;
    window.setFixedSize(300, 200);
    window.setAutoFillBackground(true);
    auto *check = new QCheckBox(QStringLiteral("Ask"), &window);
    check->setChecked(true);
    check->move(10, 10);
    check->adjustSize();
    window.show();
    QApplication::processEvents();
    const QImage shot = window.grab().toImage();

    // The indicator's middle is filled with primary, its tick in onPrimary.
    // The indicator leads the label, centred on the control's height.
    const int side = check->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, check);
    const QRect indicator(0, (check->height() - side) / 2, side, side);
    int primary = 0, total = 0;
    // Three pixels are left out on each side to stay clear of the indicator's edge. The inner
    // loop's header also counts total, so it covers every sampled pixel whatever its colour.
    for (int y = indicator.top() + 3; y <= indicator.bottom() - 3; ++y)
        for (int x = indicator.left() + 3; x <= indicator.right() - 3; ++x, ++total)
            if (shot.pixelColor(check->mapTo(&window, QPoint(x, y))).rgb() == s.primary.rgb())
                ++primary;
    // The tick covers part of the area in another colour, so more than half is asked for and not
    // the whole.
    EXPECT_GT(primary, total / 2) << primary << " of " << total;
}

TEST(AppTheme, InstallingGivesWindowsTheMarkAsIcon) {
    AppTheme::install(AppTheme::light());
    const QPixmap pixmap = QApplication::windowIcon().pixmap(QSize(32, 32));
    ASSERT_FALSE(pixmap.isNull());
    const QImage image = pixmap.toImage();
    // Counts exact matches only. Blended edge pixels drop out, so more than 20 means a solid
    // figure at 32 px.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == AppTheme::light().accentRed().rgb())
                ++red;
    EXPECT_GT(red, 20);
}

// Chinese labels ask for the weights the CJK face really has: Medium where English ones ask for
// SemiBold (which it lacks, and which would round to Bold), and never Bold below 16 px.
TEST(AppTheme, ChineseTextAsksForMediumInsteadOfSemiBold) {
    struct Case {
        AppLocalizations::Language language;
        int strong;
    };
    for (const Case &c :
         {Case{AppLocalizations::Language::english, 600}, Case{AppLocalizations::Language::chinese, 500}}) {
        // The language has to be set before the theme is built, because ThemeData stores finished
        // fonts. That is also why the test makes a theme of its own from the light scheme instead
        // of reading the shared one.
        AppLocalizations::setLanguage(c.language);
        const ThemeData theme(AppTheme::light().scheme());
        EXPECT_EQ(theme.text(TextRole::titleMedium).font.weight(), c.strong);
        EXPECT_EQ(theme.text(TextRole::bodyMedium).font.weight(), 400);
        // Medium and Regular exist in the Chinese face as well, so these roles keep the same
        // weight in both languages.
        EXPECT_EQ(theme.text(TextRole::labelLarge).font.weight(), 500);
        EXPECT_EQ(AppTheme::display(theme.text(TextRole::bodySmall).font).weight(), c.strong);
        EXPECT_TRUE(AppStyleSheet::build(theme).contains(QStringLiteral("font-weight: %1;").arg(c.strong)));
    }
    AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    // The same request for Bold gives Medium at 14 px and stays Bold at 20, on either side of the
    // limit of 16.
    EXPECT_EQ(AppTheme::textWeight(QFont::Bold, 14), QFont::Medium) << "Bold smears at 14 px";
    EXPECT_EQ(AppTheme::textWeight(QFont::Bold, 20), QFont::Bold);
    EXPECT_EQ(AppTheme::textWeight(QFont::Normal, 14), QFont::Normal);
    // The Medium role draws with the Medium face, not Regular's.
    QFont medium(QStringLiteral("Noto Sans CJK TC"));
    medium.setPixelSize(14);
    medium.setWeight(QFont::Weight(AppTheme::textWeight(QFont::Medium, 14)));
    // QFontInfo describes the font that was really matched, not the one asked for, so this line
    // needs Noto Sans CJK TC installed with its Medium face.
    EXPECT_EQ(QFontInfo(medium).styleName(), QStringLiteral("Medium"));
    // The language is shared by the process, and other tests expect the English weights.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}
