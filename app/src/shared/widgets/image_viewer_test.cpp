/*
 * Checks the viewer from its arithmetic up to its behaviour on screen. The geometry tests call
 * static functions with tables of inputs and expected results. The fixture tests open a viewer
 * over a 1200 × 800 window, send it keys, wheel turns and mouse events, and read its state back;
 * they hold a ReduceMotion, so zoom results can be read straight after the input. The animation
 * tests do without it and wait for states to arrive. Dialogs, log function, language and motion
 * flags are replaced for the whole process, so they have to be put back after use.
 */
#include "shared/widgets/image_viewer.h"
#include "l10n/app_localizations.h"
#include "shared/core/app_log.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/image_viewer_geometry.h"
#include "shared/widgets/markdown_image_builder.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/viewer_thumbnail_strip.h"
#include "shared/widgets/web_image_fetch.h"
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace pelto;
using G = ImageViewerGeometry;
using testing_support::LoopbackHttpServer;
using testing_support::ScriptedResponse;
using testing_support::waitUntil;

namespace {

// Encodes a plain one-colour image in memory, so that tests feed the viewer real PNG data of a
// known pixel size without needing a file.
QByteArray png(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds the motion flag for as long as the object lives. As a fixture member it is set before the
// test body runs and cleared even when an assertion ends the test early.
struct ReduceMotion {
    ReduceMotion() { AppTheme::setMotionFlags(false, true); }
    ~ReduceMotion() { AppTheme::setMotionFlags(false, false); }
};

// A 1,200 by 800 window with a viewer over it, waiting until the first picture is decoded.
class ViewerFixture : public ::testing::Test {
protected:
    // Assigning window_ destroys the window of an earlier call, so tests that open more than once
    // delete their viewer first. Pass false for waitForPicture when the test has to look at the
    // viewer before loading ends or needs its own, longer wait.
    void open(QList<ViewerImage> images, int index = 0, bool waitForPicture = true) {
        window_ = std::make_unique<QWidget>();
        window_->resize(1200, 800);
        window_->show();
        viewer_ = new ImageViewer(window_.get(), std::move(images), index);
        // Failure ends the wait too; otherwise broken data or an empty list would run into the
        // timeout. The assertion only leaves this helper, not the calling test.
        if (waitForPicture)
            ASSERT_TRUE(waitUntil([this] { return viewer_->pixelSize() || viewer_->failed(); }));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(viewer_, Qt::Key(key), modifiers);
    }
    // Sends the event straight to the viewer, with the position in the viewer's own coordinates.
    // The delta is an angle in eighths of a degree, so 120 is one notch of an ordinary wheel, and
    // positive values zoom in.
    void wheel(QPointF at, int delta) {
        QWheelEvent event(at, viewer_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer_, &event);
    }
    // The dialogs installed by the tests capture local variables by reference, so none may stay
    // installed once its test has ended.
    ~ViewerFixture() override { ImageViewer::setSaveDialog(nullptr); }

    std::unique_ptr<QWidget> window_;
    ImageViewer *viewer_ = nullptr;
    ReduceMotion reduce_;
};

}  // namespace

// ---- Arithmetic -----------------------------------------------------------------------------

TEST(ImageViewerGeometry, ImageAreaAndFittedPicture) {
    struct Case {
        QSizeF view;
        QSize pixels;
        QRectF picture;
    };
    // Worked through for 4000 × 3000: the area is 1056 × 672, the height ratio 0.224 is the
    // smaller, the picture becomes 896 × 672, and the 160 left over in width puts it at 72 + 80 =
    // 152. In the 100 × 100 window the side margins alone take 144, so the result is an empty
    // rectangle.
    const QList<Case> cases = {
        {{1200, 800}, {400, 300}, QRectF(400, 250, 400, 300)},       // never enlarged
        {{1200, 800}, {4000, 3000}, QRectF(152, 64, 896, 672)},      // bound by height
        {{1200, 800}, {3000, 300}, QRectF(72, 347.2, 1056, 105.6)},  // bound by width
        {{1200, 800}, {1056, 672}, QRectF(72, 64, 1056, 672)},       // exactly fits
        {{100, 100}, {400, 300}, QRectF()},                          // no room at all
    };
    EXPECT_EQ(G::imageRect({1200, 800}), QRectF(72, 64, 1056, 672));
    // Above a thumbnail strip the rectangle keeps clear of the strip's band.
    EXPECT_EQ(G::imageRect({1200, 800}, true), QRectF(72, 64, 1056, 664));
    for (const Case &c : cases) {
        const QRectF r = G::pictureRect(c.view, c.pixels);
        EXPECT_NEAR(r.x(), c.picture.x(), 0.01) << c.pixels.width();
        EXPECT_NEAR(r.y(), c.picture.y(), 0.01) << c.pixels.width();
        EXPECT_NEAR(r.width(), c.picture.width(), 0.01) << c.pixels.width();
        EXPECT_NEAR(r.height(), c.picture.height(), 0.01) << c.pixels.width();
    }
}

TEST(ImageViewerGeometry, ZoomStepsClampToOneAndEight) {
    const QSizeF view(1200, 800);
    QTransform t;
    // Powers of 1.5, rounded for display: 3.375 reads 338% and 7.59375 reads 759%. The sixth step
    // would reach about 11.4 and stops at 8; the seventh shows that the limit holds when repeated.
    const QStringList expectedIn = {"150%", "225%", "338%", "506%", "759%", "800%", "800%"};
    for (const QString &percent : expectedIn) {
        t = G::zoomTo(t, view, G::scaleOf(t) * 1.5);
        EXPECT_EQ(G::percentText(G::scaleOf(t)), percent);
    }
    struct Case {
        qreal from, to, expected;
    };
    // The targets are absolute scales, not factors. Those below 1, such as 1.4 / 1.5 = 0.933, end
    // at 1, 20 ends at 8, and targets inside the range are met exactly, whether zooming in or out.
    const QList<Case> cases = {
        {1, 1 / 1.5, 1}, {1.4, 1.4 / 1.5, 1}, {2, 0.5, 1}, {7, 20, 8}, {3, 2.5, 2.5}, {8, 8 / 1.5, 8 / 1.5},
    };
    for (const Case &c : cases) {
        const QTransform start = G::zoomTo(QTransform(), view, c.from);
        EXPECT_NEAR(G::scaleOf(G::zoomTo(start, view, c.to)), c.expected, 1e-9) << c.from << " → " << c.to;
    }
    // Zooming back to 1 is the identity, pan included.
    const QTransform panned = G::zoomTo(QTransform(), view, 1.4, QPointF(0, 0));
    EXPECT_TRUE(G::zoomTo(panned, view, 1.4 / 1.5).isIdentity());
}

TEST(ImageViewerGeometry, ZoomKeepsTheFocalPointAndPanStaysInBounds) {
    const QSizeF view(1200, 800);
    // The top-left of a 400 × 300 picture stays under the pointer at 250 %.
    const QPointF corner(400, 250);
    // The shift is 400 - 2.5 × 400 = -600 across and 250 - 2.5 × 250 = -375 down. Both lie inside
    // the pan bounds of -1800 and -1200, so clamping does not move the focal point.
    const QTransform zoomed = G::zoomTo(QTransform(), view, 2.5, corner);
    EXPECT_NEAR(zoomed.map(corner).x(), corner.x(), 1e-9);
    EXPECT_NEAR(zoomed.map(corner).y(), corner.y(), 1e-9);
    // Without a focal point the centre stays.
    EXPECT_EQ(G::zoomTo(QTransform(), view, 2).map(QPointF(600, 400)), QPointF(600, 400));
    // Near a corner the pan is bounded so the zoomed area still covers the window.
    struct Case {
        QTransform transform;
        QPointF expected;
    };
    // For a 1200 × 800 view at scale 2 the shift may run from -1200 to 0 across and from -800 to 0
    // down. At scale 1 both ranges shrink to 0.
    const QList<Case> cases = {
        {QTransform(2, 0, 0, 2, 100, 50), {0, 0}},             // would show the left and top edges
        {QTransform(2, 0, 0, 2, -1500, -900), {-1200, -800}},  // beyond the right and bottom
        {QTransform(2, 0, 0, 2, -300, -400), {-300, -400}},    // inside: unchanged
        {QTransform(1, 0, 0, 1, 30, -30), {0, 0}},             // at scale 1 no pan at all
    };
    for (const Case &c : cases) {
        const QTransform clamped = G::clampPan(c.transform, view);
        EXPECT_EQ(QPointF(clamped.dx(), clamped.dy()), c.expected) << c.transform.dx();
    }
    const QTransform atEdge = G::zoomTo(QTransform(), view, 8, QPointF(0, 0));
    EXPECT_EQ(QPointF(atEdge.dx(), atEdge.dy()), QPointF(0, 0));
}

TEST(ImageViewerGeometry, TextsOfTheBar) {
    struct Size {
        qint64 bytes;
        const char *text;
    };
    // The pairs sit on both sides of each change of unit or precision. 10239 bytes are 9.999 KB
    // and still get a decimal, which rounds up to "10.0"; one byte more switches to whole numbers.
    for (const Size &c : QList<Size>{{0, "0 B"},
                                     {1023, "1023 B"},
                                     {1024, "1.0 KB"},
                                     {10239, "10.0 KB"},
                                     {10240, "10 KB"},
                                     {250880, "245 KB"},
                                     {1048576, "1.0 MB"},
                                     {5452595, "5.2 MB"}})
        EXPECT_EQ(G::formatFileSize(c.bytes), c.text) << c.bytes;
    struct Name {
        std::optional<QString> name;
        const char *suggested;
    };
    // A name that ends in a separator leaves an empty last part, and a null QString is a present
    // but empty name. Both reach the same fallback as an absent name, by a different branch.
    for (const Name &c : QList<Name>{{QStringLiteral("shots/latest"), "latest"},
                                     {QStringLiteral("shots\\latest"), "latest"},
                                     {QStringLiteral("plain.jpg"), "plain.jpg"},
                                     {QStringLiteral("folder/"), "image.png"},
                                     {QString(), "image.png"},
                                     {std::nullopt, "image.png"}})
        EXPECT_EQ(G::suggestedSaveName(c.name), c.suggested);

    // The index counts from 0 and the text from 1, so index 1 of 3 reads "2 of 3". With a count of
    // 1 the position is left out, as the next checks show.
    EXPECT_EQ(G::infoLine(QSize(1500, 1000), 250880, 1, 3), QString::fromUtf8("1500 × 1000  ·  245 KB  ·  2 of 3"));
    EXPECT_EQ(G::infoLine(std::nullopt, std::nullopt, 0, 1), QString());
    EXPECT_EQ(G::infoLine(QSize(10, 20), std::nullopt, 0, 1), QString::fromUtf8("10 × 20"));
    AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    EXPECT_EQ(G::infoLine(std::nullopt, 812, 0, 2), QString::fromUtf8("812 B  ·  第 1 張，共 2 張"));
    // The language is shared by the whole process, and later tests compare English texts.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

// ---- The viewer on screen -------------------------------------------------------------------

TEST_F(ViewerFixture, InitialIndexIsClampedAndSingleImageHasNoNavigation) {
    const QList<ViewerImage> three = {ViewerImage::fromBytes(png({40, 30})), ViewerImage::fromBytes(png({50, 30})),
                                      ViewerImage::fromBytes(png({60, 30}))};
    // A start index past the end lands on the last image, 2, and a negative one on the first.
    open(three, 7);
    EXPECT_EQ(viewer_->index(), 2);
    EXPECT_TRUE(viewer_->button("previous"));
    EXPECT_TRUE(viewer_->findChild<ViewerThumbnailStrip *>());
    delete viewer_;
    open(three, -1);
    EXPECT_EQ(viewer_->index(), 0);
    EXPECT_FALSE(viewer_->button("previous")->isEnabled());
    EXPECT_TRUE(viewer_->button("next")->isEnabled());
    delete viewer_;

    open({ViewerImage::fromBytes(png({400, 300}), QStringLiteral("one.png"))});
    // With a single image the navigation buttons do not exist at all, whereas at either end of a
    // longer list they exist and are disabled.
    EXPECT_EQ(viewer_->button("previous"), nullptr);
    EXPECT_EQ(viewer_->findChild<ViewerThumbnailStrip *>(), nullptr);
    EXPECT_FALSE(viewer_->infoText().contains(" of "));
    key(Qt::Key_Right);
    key(Qt::Key_Left);
    EXPECT_EQ(viewer_->index(), 0);
    EXPECT_TRUE(viewer_->isOpen());
}

// Whatever list and start index a caller hands over (an empty list, or an index left over after it
// removed images from its list), every action stays within the list; with no image the viewer shows
// its failure state and offers nothing to save.
TEST_F(ViewerFixture, NoActionReadsPastTheList) {
    struct Case {
        const char *name;
        int images;
        int start;
        int index;
    };
    const QList<Case> cases = {
        {"no images", 0, 0, 0},
        {"no images, a later start", 0, 3, 0},
        {"no images, a negative start", 0, -1, 0},
        {"one image, start past the end", 1, 4, 0},
        {"three images, start at the end", 3, 3, 2},
        {"three images, a negative start", 3, -5, 0},
    };
    bool asked = false;
    // Returning an empty name stands for a cancelled dialog, so the save gets as far as asking and
    // writes no file. The flag records whether it asked.
    ImageViewer::setSaveDialog([&asked](QWidget *, const QString &) {
        asked = true;
        return QString();  // cancelled
    });
    for (const Case &c : cases) {
        QList<ViewerImage> images;
        for (int i = 0; i < c.images; ++i)
            images.append(ViewerImage::fromBytes(png({40 + i, 30}), QStringLiteral("p.png")));
        open(images, c.start);
        EXPECT_EQ(viewer_->count(), c.images) << c.name;
        EXPECT_EQ(viewer_->index(), c.index) << c.name;
        EXPECT_EQ(viewer_->failed(), c.images == 0) << c.name;
        EXPECT_EQ(viewer_->button("save")->isVisibleTo(viewer_), c.images > 0) << c.name;
        EXPECT_EQ(viewer_->findChild<QLabel *>("name")->isVisibleTo(viewer_), c.images > 0) << c.name;

        // The second Right would step past the end of a one-image list, and the zoom keys must
        // also do no harm when there is no picture to zoom.
        for (const int k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Equal, Qt::Key_Minus, Qt::Key_0})
            key(k);
        // The targets cover one before the start, one past the end, the last and the first. For an
        // empty list the last is -1 again, and 0 is itself out of range.
        for (const int target : {-1, c.images, c.images - 1, 0})
            viewer_->goTo(target);
        wheel(QPointF(600, 400), 120);
        window_->resize(900, 700);  // lays out and refreshes the chrome again
        asked = false;
        testing_support::runTask(viewer_->save());
        EXPECT_EQ(asked, c.images > 0) << c.name;
        EXPECT_GE(viewer_->index(), 0) << c.name;
        // An empty list keeps index 0, so the upper bound is at least 1 there.
        EXPECT_LT(viewer_->index(), std::max(1, c.images)) << c.name;
        EXPECT_TRUE(viewer_->isOpen()) << c.name;
        key(Qt::Key_Escape);
        EXPECT_FALSE(viewer_->isOpen()) << c.name;
        delete viewer_;
    }
    viewer_ = nullptr;
}

// The percentage tells how large image pixels show: a picture larger than the window shows at less
// than 100% while fitted, and the zoom steps multiply that. The picture stands clear of the top bar
// and of the thumbnail strip.
TEST_F(ViewerFixture, PercentageIsTheScaleOnScreenAndThePictureKeepsClearOfTheChrome) {
    open({ViewerImage::fromBytes(png({1600, 1000})), ViewerImage::fromBytes(png({400, 300}))});
    // Two images bring up the strip, so the height left is 800 - 64 - 72 = 664. The ratios are
    // 0.66 and 0.664; width decides, giving 66%, and one zoom step makes it 0.66 × 1.5 = 0.99.
    const qreal fit = std::min(1056.0 / 1600, 664.0 / 1000);
    EXPECT_EQ(viewer_->percentText(), G::percentText(fit));
    EXPECT_EQ(viewer_->percentText(), "66%");
    key(Qt::Key_Equal);
    EXPECT_EQ(viewer_->percentText(), "99%");
    key(Qt::Key_0);

    const QRectF picture = viewer_->pictureOnScreen();
    QWidget *bar = viewer_->findChild<QWidget *>("topBar");
    QWidget *strip = viewer_->findChild<QWidget *>("thumbnailStrip");
    ASSERT_TRUE(bar && strip);
    // QRect::bottom() is the last row inside the bar, one less than its lower edge, hence the
    // extra 1. The picture is a QRectF, whose bottom() is the edge itself, so the strip check
    // needs no such correction.
    EXPECT_GE(picture.top() - bar->geometry().bottom() - 1, 12);
    EXPECT_GE(strip->geometry().top() - picture.bottom(), 12);

    key(Qt::Key_Right);  // a small picture shows at its own size
    // Waiting for this exact size, and not for any size, makes sure the percentage below belongs
    // to the second picture.
    ASSERT_TRUE(waitUntil([this] { return viewer_->pixelSize() == QSize(400, 300); }));
    EXPECT_EQ(viewer_->percentText(), "100%");
}

TEST_F(ViewerFixture, KeysZoomStepByStepAndNavigate) {
    // Both pictures fit the window at their own size, so the fit is 1 and the percentages read
    // here equal the zoom alone.
    open({ViewerImage::fromBytes(png({400, 300})), ViewerImage::fromBytes(png({800, 600}))});
    ASSERT_EQ(viewer_->percentText(), "100%");
    EXPECT_FALSE(viewer_->button("zoomOut")->isEnabled());
    key(Qt::Key_Minus);
    key(Qt::Key_0);
    EXPECT_TRUE(viewer_->transformation().isIdentity());
    EXPECT_EQ(viewer_->percentText(), "100%");

    QStringList seen;
    // "=", Shift with "=" (which types "+"), keypad plus.
    const QList<std::pair<int, Qt::KeyboardModifiers>> plusKeys = {
        {Qt::Key_Equal, Qt::NoModifier}, {Qt::Key_Plus, Qt::ShiftModifier}, {Qt::Key_Plus, Qt::KeypadModifier},
        {Qt::Key_Equal, Qt::NoModifier}, {Qt::Key_Equal, Qt::NoModifier},   {Qt::Key_Equal, Qt::NoModifier},
        {Qt::Key_Equal, Qt::NoModifier}};
    for (const auto &[k, mods] : plusKeys) {
        key(k, mods);
        seen << viewer_->percentText();
    }
    EXPECT_EQ(seen, QStringList({"150%", "225%", "338%", "506%", "759%", "800%", "800%"}));
    EXPECT_FALSE(viewer_->button("zoomIn")->isEnabled());
    key(Qt::Key_Minus, Qt::KeypadModifier);
    // Zooming out divides the limited scale, 8 / 1.5 = 5.33, and does not return to the 759% seen
    // on the way up.
    EXPECT_EQ(viewer_->percentText(), "533%");
    key(Qt::Key_0);
    EXPECT_TRUE(viewer_->transformation().isIdentity());

    key(Qt::Key_Equal);
    key(Qt::Key_Right);  // going resets the zoom
    EXPECT_EQ(viewer_->index(), 1);
    EXPECT_TRUE(viewer_->transformation().isIdentity());
    EXPECT_EQ(viewer_->scale(), 1);
    // Right on the last image stays there; navigation does not wrap round.
    key(Qt::Key_Right);
    EXPECT_EQ(viewer_->index(), 1);
    key(Qt::Key_Left);
    EXPECT_EQ(viewer_->index(), 0);
    key(Qt::Key_Escape);
    EXPECT_FALSE(viewer_->isOpen());
}

TEST_F(ViewerFixture, AtScaleOnePointFourMinusUndoesThePan) {
    open({ViewerImage::fromBytes(png({400, 300}))});
    // Zooming about (100, 100) shifts the view by 100 - 140 = -40 both ways, so there is a pan to
    // undo. One step out asks for 1.4 / 1.5 = 0.933, which is limited to 1 and thereby gives the
    // identity.
    viewer_->zoomTo(1.4, QPointF(100, 100));
    ASSERT_NEAR(viewer_->scale(), 1.4, 1e-6);
    ASSERT_FALSE(viewer_->transformation().isIdentity());
    key(Qt::Key_Minus);
    EXPECT_TRUE(viewer_->transformation().isIdentity());
}

TEST_F(ViewerFixture, WheelZoomsAboutThePointerWithinLimits) {
    open({ViewerImage::fromBytes(png({400, 300}))});
    const QPointF at(500, 300);
    wheel(at, -120);  // zooming out at 1 stays at 1
    EXPECT_EQ(viewer_->scale(), 1);
    wheel(at, 120);
    // The size of a notch is left open; it only has to be noticeable. The checks below then
    // require the point under the pointer to stay put.
    EXPECT_GT(viewer_->scale(), 1.1);
    EXPECT_NEAR(viewer_->transformation().map(at).x(), at.x(), 1e-6);
    EXPECT_NEAR(viewer_->transformation().map(at).y(), at.y(), 1e-6);
    // Far more notches than the range needs, so the limit itself is tested: growth of 1.1 per
    // notch would already pass 8 after 22 of them. The way back gets even more.
    for (int i = 0; i < 40; ++i)
        wheel(at, 120);
    EXPECT_DOUBLE_EQ(viewer_->scale(), 8);
    for (int i = 0; i < 60; ++i)
        wheel(at, -120);
    EXPECT_TRUE(viewer_->transformation().isIdentity());
}

TEST_F(ViewerFixture, DoubleClickTogglesZoomAboutThePointer) {
    open({ViewerImage::fromBytes(png({400, 300}))});
    const QPoint corner(401, 251);  // just inside the picture's top-left
    QTest::mouseDClick(viewer_, Qt::LeftButton, Qt::NoModifier, corner);
    EXPECT_EQ(viewer_->percentText(), "250%");
    // At 2.5 the shift is 401 - 1002.5 = -601.5 across and 251 - 627.5 = -376.5 down, inside the
    // pan bounds, so the clicked point can stay exactly where it was.
    EXPECT_NEAR(viewer_->transformation().map(QPointF(corner)).x(), corner.x(), 1e-6);
    EXPECT_NEAR(viewer_->transformation().map(QPointF(corner)).y(), corner.y(), 1e-6);
    QTest::mouseDClick(viewer_, Qt::LeftButton, Qt::NoModifier, corner);
    EXPECT_EQ(viewer_->percentText(), "100%");
    // A single click may be acted on only once a second one can no longer follow, so the check has
    // to wait out that interval.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(viewer_->isOpen());  // neither half of a double click closes the viewer
}

TEST_F(ViewerFixture, ClickOnThePictureStaysAndOnTheMarginCloses) {
    open({ViewerImage::fromBytes(png({400, 300}))});
    bool closed = false;
    QObject::connect(viewer_, &ImageViewer::closed, [&closed] { closed = true; });
    // The 400 × 300 picture covers x from 400 to 800 and y from 250 to 550. This click is at its
    // centre, while the later one at x = 200 falls on the margin to its left.
    QTest::mouseClick(viewer_, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(viewer_->isOpen());
    QTest::mouseClick(viewer_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 400));
    // Closing is awaited through the signal, since it need not happen within the click itself.
    EXPECT_TRUE(waitUntil([&closed] { return closed; }));
}

TEST_F(ViewerFixture, DragPansOnlyWithinTheBounds) {
    open({ViewerImage::fromBytes(png({400, 300}))});
    // Zooming about the centre starts the drag at a shift of (-600, -400). The far move would add
    // 1400 and 1600, so the pan has to stop at its upper bound, 0 on both axes.
    viewer_->zoomTo(2);
    QTest::mousePress(viewer_, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    QTest::mouseMove(viewer_, QPoint(700, 450));
    QTest::mouseMove(viewer_, QPoint(2000, 2000));
    QTest::mouseRelease(viewer_, Qt::LeftButton, Qt::NoModifier, QPoint(2000, 2000));
    EXPECT_EQ(QPointF(viewer_->transformation().dx(), viewer_->transformation().dy()), QPointF(0, 0));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(viewer_->isOpen());  // a drag is not a click
}

TEST_F(ViewerFixture, AFailedImageLosesZoomButKeepsSaveAndNavigation) {
    // The data cannot be decoded, so open() returns through failed(). The valid second image then
    // shows that the failure belongs to one image and not to the viewer.
    open(
        {ViewerImage::fromBytes("not a picture", QStringLiteral("broken.png")), ViewerImage::fromBytes(png({40, 30}))});
    EXPECT_TRUE(viewer_->failed());
    EXPECT_FALSE(viewer_->button("zoomIn")->isVisibleTo(viewer_));
    EXPECT_TRUE(viewer_->button("save")->isVisibleTo(viewer_));
    QTest::mouseDClick(viewer_, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    EXPECT_EQ(viewer_->scale(), 1);
    key(Qt::Key_Right);
    ASSERT_TRUE(waitUntil([this] { return viewer_->pixelSize().has_value(); }));
    EXPECT_FALSE(viewer_->failed());
    EXPECT_TRUE(viewer_->button("zoomIn")->isVisibleTo(viewer_));
}

TEST_F(ViewerFixture, WebImagesHaveNoSaveButtonNorByteSize) {
    // Opened without waiting, because the missing save button must be seen before the load has an
    // outcome. The address is on the local machine, so no outside network is involved.
    open({ViewerImage::fromWeb(QUrl(QStringLiteral("http://127.0.0.1:9/none.png")))}, 0, false);
    EXPECT_FALSE(viewer_->button("save")->isVisibleTo(viewer_));
    ASSERT_TRUE(waitUntil([this] { return viewer_->failed(); }, 10000));
    EXPECT_FALSE(viewer_->byteSize().has_value());
}

// A web image past the size cap, announced by its length or streamed without one: the download
// stops as soon as the cap is passed (both answers would otherwise keep the viewer waiting for a
// minute), the server sees its connection closed, the log says why, and the viewer shows its
// failure, as does the same image in markdown.
TEST_F(ViewerFixture, OversizedWebImageStopsItsDownloadAndFails) {
    const qint64 cap = WebImageLimits::kMaxBytes;
    ScriptedResponse announced;
    announced.hangAfterHeaders = true;
    // One byte over the cap in the announced length is enough; no body has to arrive for the
    // download to be refused.
    announced.headers = {{"content-type", "image/png"}, {"content-length", QByteArray::number(cap + 1)}};
    ScriptedResponse streamed;
    streamed.streamed = true;
    streamed.headers = {{"content-type", "image/png"}};
    const QByteArray megabyte(1024 * 1024, 'm');
    // The loop includes the cap itself, so the chunks add up to more than the cap before the
    // stall. The last chunk is held back for 60 seconds: a client that waited for the end of the
    // stream would miss the 50 second limit below.
    for (qint64 sent = 0; sent <= cap; sent += megabyte.size())
        streamed.chunks.append({megabyte, 0});
    streamed.chunks.append({megabyte, 60000});
    const QList<std::pair<const char *, ScriptedResponse>> cases = {{"announced length", announced},
                                                                    {"no length", streamed}};

    for (const auto &[name, response] : cases) {
        QStringList log;
        // The replacement writes to a list local to this round, so the saved function must be put
        // back before the round ends.
        const AppLogFunction saved = replaceAppLog([&log](const QString &line) { log.append(line); });
        LoopbackHttpServer server;
        // Queued twice, as the viewer and the markdown image each fetch the address themselves.
        server.enqueue(response);
        server.enqueue(response);
        const QUrl address(server.baseUrl() + QStringLiteral("/huge.png"));
        open({ViewerImage::fromWeb(address)}, 0, false);
        MarkdownImageView inMarkdown(markdownImage(address.toString(), {}, QStringLiteral("huge"), std::nullopt),
                                     QStringLiteral("huge"));
        // Two 32 MB streams through the loopback server can take a while on a busy machine; the
        // stalled last chunk keeps the wait below a minute meaningful.
        EXPECT_TRUE(waitUntil([this, &inMarkdown] { return viewer_->failed() && inMarkdown.broken(); }, 50000)) << name;
        EXPECT_TRUE(waitUntil([&server] { return server.connectionsClosedByClient() == 2; })) << name;
        replaceAppLog(saved);
        const QString line = QStringLiteral("The image at %1 is larger than 32.0 MB, so its download was stopped.")
                                 .arg(address.toDisplayString());
        // Exactly two lines are expected, one for each download. Joined into plain strings, they
        // are readable when the comparison fails.
        EXPECT_EQ(log.join('\n').toStdString(), QStringList({line, line}).join('\n').toStdString()) << name;
        delete viewer_;
        viewer_ = nullptr;
    }
}

TEST_F(ViewerFixture, InfoLineTakesTheByteSizeOfFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = png({120, 80});
    file.write(bytes);
    // Closing flushes the data, so the viewer finds the complete file and its final size.
    file.close();
    open({ViewerImage::fromFile(path), ViewerImage::fromBytes(png({10, 10}))});
    // open() waits only for the pixel size; the byte size is waited for separately, as it may
    // become known later.
    ASSERT_TRUE(waitUntil([this] { return viewer_->byteSize().has_value(); }));
    EXPECT_EQ(*viewer_->byteSize(), bytes.size());
    // The length of the PNG depends on the encoder, so the expected text is built from the actual
    // bytes and not written out.
    EXPECT_EQ(viewer_->infoText(), QStringLiteral("120 × 80  ·  %1  ·  1 of 2").arg(G::formatFileSize(bytes.size())));
    EXPECT_EQ(viewer_->findChild<QLabel *>("name")->text(), "pic.png");
}

TEST_F(ViewerFixture, SavingWritesTheBytesAndReportsErrorsWithoutThePath) {
    QTemporaryDir dir;
    const QByteArray bytes = png({30, 20});
    QString suggested;
    QString target = dir.filePath(QStringLiteral("out.png"));
    // The dialog reads target by reference, so changing that variable steers the later saves
    // without installing another dialog.
    ImageViewer::setSaveDialog([&](QWidget *, const QString &name) {
        suggested = name;
        return target;
    });
    open({ViewerImage::fromBytes(bytes, QStringLiteral("shots/latest"))});
    viewer_->save();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    EXPECT_EQ(suggested, "latest");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    ASSERT_TRUE(waitUntil([this] { return currentToast(window_.get()) != nullptr; }));
    EXPECT_TRUE(currentToast(window_.get())->findChild<QLabel *>()->text() == "Saved the image");

    // The parent folders do not exist, so the file cannot be created and the save has to report an
    // error.
    target = dir.filePath(QStringLiteral("missing/folder/out.png"));
    viewer_->save();
    // The toast of the first save may still be showing, so the wait is for a different text and
    // not just for a toast.
    ASSERT_TRUE(waitUntil([this] {
        QWidget *toast = currentToast(window_.get());
        return toast && toast->findChild<QLabel *>()->text() != "Saved the image";
    }));
    const QString message = currentToast(window_.get())->findChild<QLabel *>()->text();
    EXPECT_FALSE(message.isEmpty());
    // The message is for the user and must not reveal the folder it tried to write to.
    EXPECT_FALSE(message.contains(dir.path())) << message.toStdString();

    target.clear();  // a cancelled dialog writes nothing
    viewer_->save();
    EXPECT_TRUE(viewer_->isOpen());
}

// Runs without the fixture, and so without ReduceMotion, because the zoom has to take time to be
// seen moving and to be interrupted.
TEST(ImageViewerAnimation, ZoomAnimatesAndAPressStopsIt) {
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto *viewer = new ImageViewer(&window, {ViewerImage::fromBytes(png({400, 300}))});
    ASSERT_TRUE(waitUntil([viewer] { return viewer->pixelSize().has_value(); }));
    QTest::keyClick(viewer, Qt::Key_Equal);
    EXPECT_TRUE(viewer->animating());
    EXPECT_TRUE(waitUntil([viewer] { return viewer->percentText() == "150%" && !viewer->animating(); }));
    QTest::keyClick(viewer, Qt::Key_Equal);
    ASSERT_TRUE(viewer->animating());
    QTest::mousePress(viewer, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    EXPECT_FALSE(viewer->animating());
    QTest::mouseRelease(viewer, Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
    // The press must freeze the second step between its start at 1.5 and its target of 2.25. The
    // lower bound leaves a little room for rounding; the upper one shows that the zoom did not
    // jump to its end.
    EXPECT_GT(viewer->scale(), 1.49);
    EXPECT_LT(viewer->scale(), 2.25);
}

namespace {
// Takes pointers, which must stay valid until the coroutine ends. The flag is set only after the
// awaited task completes, so it tells the test when that happened.
QCoro::Task<> openAndMark(QWidget *window, bool *done) {
    QList<ViewerImage> images{ViewerImage::fromBytes(png({40, 30}))};
    auto awaited = showImageViewer(window, images);
    co_await awaited;
    *done = true;
}
}  // namespace

TEST(ImageViewerAnimation, ShowImageViewerCompletesWhenClosed) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    bool done = false;
    QCoro::Task<> task = openAndMark(&window, &done);
    // The coroutine runs up to its first suspension as soon as it is called, so the viewer can be
    // looked up without waiting.
    auto *viewer = window.findChild<ImageViewer *>();
    ASSERT_NE(viewer, nullptr);
    // Some test platforms give no widget the focus, so that is accepted; focus on a different
    // widget is not.
    EXPECT_TRUE(viewer->hasFocus() || QApplication::focusWidget() == nullptr);
    viewer->button("close")->click();
    EXPECT_TRUE(waitUntil([&done] { return done; }));
    // The viewer's removal is waited for on its own, since it may follow completion only after
    // further events.
    EXPECT_TRUE(waitUntil([&window] { return window.findChild<ImageViewer *>() == nullptr; }));
}
