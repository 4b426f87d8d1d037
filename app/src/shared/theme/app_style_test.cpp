/*
 * Shows real widgets under the light theme and checks where they land and which pixels they paint,
 * alongside one test of pure tooltip arithmetic. The pop-up tests run their body twice, with and
 * without translucent windows, through a guard that switches the application-wide theme and puts
 * it back. Tests that wait for exposure, activation or a visible pop-up need a running
 * QApplication and a platform that can show windows. Colours are read from the current theme, so a
 * changed palette seldom needs a changed expectation.
 */
#include "shared/theme/app_style.h"
#include "shared/theme/app_fields.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/tooltip_placement.h"
#include "testing/wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace pelto;
using testing_support::waitUntil;

namespace {

// Pop-ups are looked at in both forms: soft and shadowed under a compositor, square without.
struct PopupMode {
    // The override must come before install, which asks translucentPopups() while it puts the
    // style sheet together; the other way round the sheet would be for the previous mode.
    explicit PopupMode(bool translucent) {
        AppStyle::setTranslucentPopups(translucent);
        AppTheme::install(AppTheme::light());
    }
    // Runs at the end of each loop pass, also when an ASSERT returns early, so a failed test
    // doesn't leave its mode to the next one. As the guard is declared first, the pass's windows
    // are gone before the theme is installed again.
    ~PopupMode() {
        AppStyle::setTranslucentPopups(std::nullopt);
        AppTheme::install(AppTheme::light());
    }
};

// The bounding box of the opaque pixels of exactly `colour`: a pop-up's painted surface.
QRect areaOf(const QImage &image, const QColor &colour) {
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. With no match
    // it stays null, which callers must check before they compare positions.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Full opacity rules out the shadow and softened corners; the mask then compares red,
            // green and blue alone.
            if (qAlpha(p) == 255 && (p & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The tolerance is for the three differences added up, not for each channel: 2 off in every
// channel makes 6 and passes, 3 off makes 9 and fails. Alpha isn't compared.
bool sameColour(const QColor &a, const QColor &b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// Qt's style sheet engine lays a menu's items out with its left margin on every side; with the
// shadow's room larger below than on the left, the last item slid off the bottom of the panel.
TEST(AppStyle, EveryMenuItemLiesInsideThePaintedPanel) {
    for (const bool translucent : {false, true}) {
        PopupMode mode(translucent);
        QWidget window;
        window.resize(500, 400);
        window.show();
        // The menu is a child of the window yet lives on the stack, so it must be declared after
        // it: it is then destroyed first and the window never tries to delete it.
        QMenu menu(&window);
        const QColor ink = AppTheme::current().scheme().onSurfaceVariant;
        menu.addAction(AppIcons::icon(0xE044, ink, 18), QStringLiteral("New chat"));
        menu.addAction(AppIcons::icon(0xE01F, ink, 18), QStringLiteral("Copy"));
        menu.addSeparator();
        QAction *last = menu.addAction(AppIcons::icon(0xE021, ink, 18), QStringLiteral("Clear messages"));
        const QPoint asked = window.mapToGlobal(QPoint(120, 80));
        menu.popup(asked);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        // Grabbing the menu itself puts the image in the menu's own coordinates, the ones
        // actionGeometry uses, as long as the screen's scale is 1.
        const QImage shot = menu.grab().toImage();
        const QRect panel = areaOf(shot, AppTheme::current().interaction().popupSurface);
        ASSERT_FALSE(panel.isEmpty());
        EXPECT_TRUE(panel.contains(menu.actionGeometry(last)))
            << "translucent " << translucent << ": item bottom " << menu.actionGeometry(last).bottom()
            << ", panel bottom " << panel.bottom();
        // The panel (inside its 1 px edge) opens where it was asked to.
        const QPoint panelOnScreen = menu.mapToGlobal(panel.topLeft());
        // The panel's fill starts one pixel in from its edge both across and down, so an exact
        // placement already measures 1 + 1 = 2.
        EXPECT_LE((panelOnScreen - asked).manhattanLength(), 2) << "translucent " << translucent;
        menu.close();
    }
}

// Pointer and keys move one current row, the row Enter takes; the value in the field carries a
// check mark; and the list stands 4 px clear of the field's frame.
TEST(AppDropdown, PointerAndKeysMoveOneCurrentRow) {
    for (const bool translucent : {false, true}) {
        PopupMode mode(translucent);
        QWidget window;
        window.resize(400, 360);
        auto *column = new QVBoxLayout(&window);
        // No option has the value -1, so a callback that never ran can't pass for a choice.
        int chosen = -1;
        auto *field = new AppDropdown<int>(
            1, {{0, QStringLiteral("Alpha")}, {1, QStringLiteral("Beta")}, {2, QStringLiteral("Gamma")}},
            [&chosen](int v) { chosen = v; }, QStringLiteral("Letter"));
        column->addWidget(field);
        column->addStretch();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->showPopup();
        QAbstractItemView *view = field->view();
        ASSERT_TRUE(waitUntil([view] { return view->isVisible(); }));
        const int fieldBottom = field->mapToGlobal(QPoint(0, field->height())).y();
        // The field's height, taken as a y coordinate, is the first pixel row below it, so the
        // difference is exactly the number of clear rows. Measuring from the view leaves out any
        // shadow margin of the pop-up window.
        EXPECT_EQ(view->mapToGlobal(QPoint(0, 0)).y() - fieldBottom, 4) << "translucent " << translucent;

        auto rowRect = [view](int row) { return view->visualRect(view->model()->index(row, 0)); };
        // Qt drops a move to where the pointer already is, so come from another row.
        QTest::mouseMove(view->viewport(), rowRect(2).center());
        QTest::mouseMove(view->viewport(), rowRect(0).center());
        ASSERT_TRUE(waitUntil([view] { return view->currentIndex().row() == 0; })) << "the pointer moves the row";
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(view->currentIndex().row(), 1);

        const QImage shot = view->viewport()->grab().toImage();
        const QColor surface = AppTheme::current().interaction().popupSurface;
        QList<int> lit;
        // Samples 3 px in from the row's left end at mid height; with tolerance 0 the faintest
        // tint counts as lit.
        for (int row = 0; row < 3; ++row)
            if (!sameColour(shot.pixelColor(rowRect(row).left() + 3, rowRect(row).center().y()), surface, 0))
                lit << row;
        // The pointer still rests on row 0 while the key has moved on to row 1, so a separate
        // hover fill would show up here as a second lit row.
        EXPECT_EQ(lit, QList<int>({1})) << "translucent " << translucent;

        // The check mark sits at the end of the value's row, and of no other.
        auto inked = [&shot](const QRect &r) {
            // Counts dark pixels in a strip of 27 columns near the row's right end. The current
            // row's faint tint stays far above lightness 120 in the light theme, so only the
            // mark's ink is counted.
            int dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.right() - 30; x <= r.right() - 4; ++x)
                    dark += shot.pixelColor(x, y).lightness() < 120;
            return dark;
        };
        EXPECT_GT(inked(rowRect(1)), 10);
        EXPECT_EQ(inked(rowRect(0)), 0);
        EXPECT_EQ(inked(rowRect(2)), 0);

        // Beta was the field's value from the start, so this also expects the callback when the
        // same value is picked again.
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(chosen, 1);
        field->hidePopup();
    }
}

TEST(TooltipPlacement, BodyGoesBelowItsTargetWithinTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const QSize body(80, 30);
    struct Case {
        const char *what;
        QRect target;
        QPoint pointer;
        QPoint expected;
    };
    // The 80 by 30 body is centred on the target, 6 px below it: 116 - 40 = 76 and 132 + 6 = 138.
    // At the right edge, centring would give 744 and end at 824, so it moves to 800 - 80 - 4 =
    // 716. At the bottom, 604 + 30 passes 600, so it goes above: 570 - 6 - 30 = 534. The tall
    // target takes its height from the pointer, 150 + 20 = 170, and the wide one its centre, 500 -
    // 40 = 460.
    const Case cases[] = {
        {"a button, pointer low on it", QRect(100, 100, 32, 32), QPoint(116, 130), QPoint(76, 138)},
        {"at the right edge", QRect(770, 100, 28, 28), QPoint(780, 120), QPoint(716, 134)},
        {"at the bottom edge: above", QRect(100, 570, 32, 28), QPoint(116, 590), QPoint(76, 534)},
        {"a tall picture: near the pointer", QRect(100, 100, 120, 200), QPoint(150, 150), QPoint(120, 170)},
        {"a wide row: under the pointer", QRect(0, 100, 600, 30), QPoint(500, 110), QPoint(460, 136)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TooltipPlacement::bodyPosition(c.target, c.pointer, body, screen), c.expected) << c.what;
}

TEST(TooltipPlacement, AHoveredButtonsTooltipSitsBelowIt) {
    for (const bool translucent : {false, true}) {
        PopupMode mode(translucent);
        QWidget window;
        window.resize(300, 200);
        auto *button = new QPushButton(QStringLiteral("Save"), &window);
        button->setToolTip(QStringLiteral("Save the file"));
        button->setGeometry(100, 60, 80, 36);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Near the bottom of the 36 px button, so a body placed from the pointer instead of the
        // button would land elsewhere.
        const QPoint low(40, 33);
        // Sending the event directly skips the hover delay, yet it still passes the application's
        // event filters, where TooltipPlacement sits.
        QHelpEvent help(QEvent::ToolTip, low, button->mapToGlobal(low));
        QApplication::sendEvent(button, &help);
        QWidget *tip = nullptr;
        ASSERT_TRUE(waitUntil([&tip] {
            // Qt's tooltip label is a private class, so it can only be found by its class name
            // among the top-level widgets.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        }));
        const QRect body = tip->geometry();
        const QRect target(button->mapToGlobal(QPoint(0, 0)), button->size());
        // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap.
        EXPECT_EQ(body.top(), target.bottom() + 1 + TooltipPlacement::kGap) << "translucent " << translucent;
        EXPECT_NEAR(body.center().x(), target.center().x(), 1);
        // The body has the theme's inner spacing, 8 across and 5 down, in both forms.
        const QSize text = QFontMetrics(tip->font()).size(0, QStringLiteral("Save the file"));
        // Twice 8 is 16 and twice 5 is 10; the opaque form gets there with a 1 px edge plus
        // padding of 7 and 4.
        EXPECT_NEAR(body.width(), text.width() + 16, 2) << "translucent " << translucent;
        EXPECT_NEAR(body.height(), text.height() + 10, 2) << "translucent " << translucent;
        // Hidden so that the search in the second pass can't pick up this label.
        tip->hide();
    }
}

// The ring is for the keyboard: none at launch, one when Tab moves the focus.
TEST(FocusRing, AppearsOnlyOnceAKeyMovesTheFocus) {
    AppTheme::install(AppTheme::light());
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *button = new QPushButton(QStringLiteral("Go"));
    row->addWidget(field);
    row->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A focus reason that isn't the keyboard's stands for the focus a window gives its first field
    // at launch.
    field->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
    // Returns the widget that a visible focus frame surrounds, or null; the cast gives both
    // returns the same type, which the lambda's deduced result needs.
    auto visibleFrame = [&window] {
        for (QFocusFrame *frame : window.findChildren<QFocusFrame *>())
            if (frame->isVisible() && frame->widget())
                return frame->widget();
        return static_cast<QWidget *>(nullptr);
    };
    EXPECT_EQ(visibleFrame(), nullptr);
    QTest::keyClick(field, Qt::Key_Tab);
    // Checked before the ring, so a failure tells a focus that didn't move from a ring that didn't
    // follow.
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(visibleFrame(), button);
}
