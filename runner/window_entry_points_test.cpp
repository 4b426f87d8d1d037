// The runner's window entry points, driven through the app's own bridge by a probe that the real
// `pelto` loads in the App library's place.

#include "testing/runner_process.h"
#include "testing/test_environment.h"
#include "testing/x_clipboard.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using runner_testing::binary;
using runner_testing::runPelto;
using runner_testing::XServer;

// Builds on the whole system environment, so only the variables set here differ from the test's
// own. An empty `display` picks Qt's offscreen platform, which needs no X server. Any other value
// picks xcb and replaces DISPLAY, so the run reaches the test's server and not the one of the
// desktop.
QProcessEnvironment probe(const QString &what, const QString &display = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELTO_APP_LIBRARY"), binary(QStringLiteral("libpelto_window_probe.so")));
    environment.insert(QStringLiteral("PELTO_PROBE"), what);
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    return environment;
}

// What the probe printed: its last line of output.
QJsonObject seen(const runner_testing::Run &run) {
    // Trimming drops the final newline, which would otherwise make the last element empty.
    // Splitting empty output still yields one element, so last() is valid, and the parse then
    // gives an empty object.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

TEST(WindowEntryPoints, TheWindowShowsWhenAskedAndFollowsItsFullScreenAndMaximisedState) {
    testing_support::TestEnvironment environment;
    const runner_testing::Run run = runPelto(probe(QStringLiteral("window")));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    const QJsonObject window = seen(run);
    EXPECT_TRUE(window[QStringLiteral("hiddenBeforeShow")].toBool()) << run.out.toStdString();
    EXPECT_TRUE(window[QStringLiteral("shownAfterShow")].toBool());
    EXPECT_EQ(window[QStringLiteral("minimum")].toArray(), (QJsonArray{480, 440}));
    // Before, entered, entered again (no toggle back), left.
    EXPECT_EQ(window[QStringLiteral("fullScreen")].toArray(), (QJsonArray{false, true, true, false}));
    // Each change was told once, the second request of each kind changed nothing.
    EXPECT_EQ(window[QStringLiteral("heard")].toArray(), (QJsonArray{true, false}));
    EXPECT_EQ(window[QStringLiteral("maximised")].toArray(), (QJsonArray{true, false}));
}

TEST(WindowEntryPoints, AWindowNobodyAsksForShowsAfterThreeSeconds) {
    testing_support::TestEnvironment environment;
    const runner_testing::Run run = runPelto(probe(QStringLiteral("fallback")));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    const QJsonObject window = seen(run);
    // The 2.5 s and 3.5 s samples bracket the three seconds. The later one is checked first, so a
    // window that does not show fails the test even when the early sample is absent.
    EXPECT_TRUE(window[QStringLiteral("shownAt3500ms")].toBool()) << run.out.toStdString();
    // A missing key reads as false through toBool(), so without this check the expectation below
    // would pass with no sample behind it.
    if (!window.contains(QStringLiteral("shownAt2500ms")))
        GTEST_SKIP() << "the app started too late to see the hidden window: " << run.out.toStdString();
    EXPECT_FALSE(window[QStringLiteral("shownAt2500ms")].toBool()) << run.out.toStdString();
}

using runner_testing::Clipboard;

TEST_F(Clipboard, FilesCopiedWithAnImageArriveAsTheirPathsOnly) {
    const QString first = environment_.writeFile(QStringLiteral("notes/plan.md"), "plan");
    // A file URL writes the space as %20 and the # as %23, so a path handed on without decoding
    // would not equal this name.
    const QString second = environment_.writeFile(QStringLiteral("notes/with space #2.txt"), "text");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = environment_.root() + QStringLiteral("/picture.png");
    ASSERT_TRUE(picture.save(png));

    QProcess owner;
    owner.setProcessEnvironment(onDisplay());
    owner.start(binary(QStringLiteral("clipboard_owner")), {first, second, QStringLiteral("--image"), png});
    // The run starts only after the owner has printed something and the image type is on offer; an
    // earlier start could find the clipboard still empty.
    ASSERT_TRUE(owner.waitForReadyRead(10000));
    ASSERT_TRUE(offers(QStringLiteral("image/png")));

    const runner_testing::Run run = runPelto(probe(QStringLiteral("clipboard"), x_.display()));
    // X11 keeps no copy of a selection: the owning process hands the data over when asked. The
    // owner therefore has to live until the run has ended.
    owner.kill();
    owner.waitForFinished();
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    const QJsonObject clipboard = seen(run);
    EXPECT_EQ(clipboard[QStringLiteral("paths")].toArray(), (QJsonArray{first, second})) << run.out.toStdString();
    // isNull() is true only for an explicit JSON null. A missing key is undefined and would fail
    // here, so the probe must really have reported that it got no image.
    EXPECT_TRUE(clipboard[QStringLiteral("png")].isNull());
}

TEST_F(Clipboard, ABitmapAloneArrivesAsPng) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    // The 24 pixels all differ: red runs from 0 to 200 and green from 0 to 180, so pixel (5, 3) is
    // (200, 180, 200). A flipped or shifted picture cannot compare equal.
    QImage picture(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 * x, 60 * y, 200));
    const QString bmp = environment_.root() + QStringLiteral("/picture.bmp");
    ASSERT_TRUE(picture.save(bmp, "BMP"));

    QProcess xclip;
    xclip.setProcessEnvironment(onDisplay());
    // With -quiet xclip stays in the foreground. Otherwise it forks a background copy that owns
    // the selection, and the kill below would miss it.
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("image/bmp"), QStringLiteral("-i"), bmp});
    ASSERT_TRUE(offers(QStringLiteral("image/bmp")));

    const runner_testing::Run run = runPelto(probe(QStringLiteral("clipboard"), x_.display()));
    xclip.kill();
    xclip.waitForFinished();
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    const QJsonObject clipboard = seen(run);
    EXPECT_TRUE(clipboard[QStringLiteral("paths")].isNull()) << run.out.toStdString();
    // The PNG bytes travel as base64 because a JSON string cannot carry raw binary data.
    const QByteArray bytes = QByteArray::fromBase64(clipboard[QStringLiteral("png")].toString().toLatin1());
    ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << run.out.toStdString();
    // QImage equality also compares the pixel format, and the decoder may choose another one than
    // Format_RGB32, hence the conversion first.
    EXPECT_EQ(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32), picture);
}

}  // namespace
