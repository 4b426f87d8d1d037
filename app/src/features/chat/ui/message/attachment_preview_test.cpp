// Attachments as a message shows them: thumbnails sized by their shape, chips with their page or
// line count, an image that can't be read, and what a tap opens.
#include "features/chat/ui/message/attachment_preview.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/message/attachment_samples.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/painted_element_view.h"
#include "shared/widgets/viewer_image.h"
#include "testing/wait.h"

using namespace pelto;
using testing_attachments::pngOf;
using testing_support::waitUntil;

namespace {

// The type is text/plain whatever `name` ends in, and the content goes in as the text itself,
// where an image attachment carries base64.
Attachment textOf(const QString &text, const QString &name = "notes.txt") {
    return Attachment(name, QStringLiteral("text/plain"), text);
}

}  // namespace

TEST(AttachmentPreview, ThumbnailSizesByShape) {
    struct Case {
        QSize picture;
        qreal size;
        QSize shown;
    } cases[] = {
        {{800, 200}, 200, {400, 200}},                                 // 4:1
        {{100, 500}, 200, {48, 200}},                                  // 1:5, no narrower than 48
        {{100, 400}, 200, {50, 200}},                                  // 1:4
        {{300, 300}, 120, {120, 120}}, {{900, 100}, 120, {240, 120}},  // at most twice as wide as high
        {{800, 200}, 64, {64, 64}},                                    // the composer's squares
    };
    // The width is the height times the picture's shape, then clamped. For 800 by 200 at 200 that
    // gives 800, cut to 400; for 100 by 500 it gives 40, raised to 48; for 100 by 400 it gives 50,
    // which stays. At 64 the shape no longer matters.
    for (const Case &c : cases) {
        EXPECT_EQ(attachmentThumbnailSize(c.picture, c.size), c.shown)
            << c.picture.width() << "x" << c.picture.height();
        // Built without a remove action, so the natural size is the bare thumbnail with no
        // overhang added, and can be compared with the same expected size.
        AttachmentPreview preview(pngOf(c.picture.width(), c.picture.height()), {}, c.size);
        EXPECT_EQ(preview.naturalSize(), c.shown);
        EXPECT_FALSE(preview.broken());
    }
    // The picture decodes off the UI thread at the size it is shown.
    AttachmentPreview wide(pngOf(2000, 500), {}, 200);
    // Decoding ends some time after construction, so the result has to be waited for, while the
    // size and the broken flag above can be read at once.
    ASSERT_TRUE(waitUntil([&] { return wide.decoded(); }));
}

TEST(AttachmentPreview, APictureIsDecodedAtMostAFewTimesTheThumbnailsWidth) {
    struct Case {
        QSize picture;
        QSize shown;
        qreal ratio;
        int width;
    } cases[] = {
        {{2000, 500}, {400, 100}, 1, 400},       // as shown: its shape fits the thumbnail
        {{2000, 500}, {400, 100}, 2, 800},       // at the screen's pixels
        {{100, 500}, {48, 200}, 1, 40},          // a tall picture covers the width by its height
        {{100000, 10}, {400, 200}, 1, 1200},     // would be 2,000,000 wide to cover the height
        {{2147483647, 1}, {400, 200}, 2, 2400},  // a header's largest numbers do not overflow
        {{0, 10}, {400, 200}, 1, 1},             // nothing to read
    };
    // The cap is three times the thumbnail's width in device pixels: 3 * 400 * 1 = 1200 for the
    // strip and 3 * 400 * 2 = 2400 for the largest header. An empty picture gives 1, so the width
    // is never zero here.
    for (const Case &c : cases)
        EXPECT_EQ(attachmentDecodeWidth(c.picture, c.shown, c.ratio), c.width)
            << c.picture.width() << "x" << c.picture.height();

    // A real strip of 100000 by 10 pixels decodes small, not to some 160 MB.
    AttachmentPreview strip(pngOf(100000, 10), {}, 200);
    // The strip gets a longer limit than the default wait used for the ordinary picture.
    ASSERT_TRUE(waitUntil([&] { return strip.decoded(); }, 20000));
    // The strip is shown 400 wide, twice its height of 200, so the bound is 3 * 400 * 2 = 2400.
    // The last factor leaves room for a screen with two device pixels to each logical one.
    EXPECT_LE(strip.decodedSize().width(), 3 * strip.naturalSize().width() * 2);
}

TEST(AttachmentPreview, ChipsCountLinesAndPages) {
    // The language is shared by the whole program, so it is set before any count line is read.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    struct Case {
        Attachment attachment;
        qsizetype lines;
        QString english;
        QString chinese;
    } cases[] = {
        {textOf("a\nb\n"), 2, "2 lines", "2 行"},
        {textOf(""), 0, "0 lines", "0 行"},
        {textOf("one line"), 1, "1 line", "1 行"},
        {textOf("a\n\n\n  \n"), 1, "1 line", "1 行"},
        {Attachment::fromBytes("paper.pdf", "%PDF-1.4\n<< /Type /Page >>"), 0, "PDF · 1 page", "PDF · 1 頁"},
        {Attachment::fromBytes("book.pdf", "%PDF-1.4\n<< /Type /Page >> << /Type /Page >>"), 0, "PDF · 2 pages",
         "PDF · 2 頁"},
    };
    // White space at the end goes before the lines are counted: "a\nb\n" leaves "a\nb", two lines,
    // and "a\n\n\n  \n" leaves "a", one line. The PDF samples hold one page object for each page
    // expected.
    for (const Case &c : cases) {
        // Only the text cases check the line count; the 0 in the PDF cases just fills the field.
        if (c.attachment.mimeType() == u"text/plain")
            EXPECT_EQ(attachmentLineCount(c.attachment), c.lines);
        AttachmentPreview preview(c.attachment, {}, 120);
        EXPECT_EQ(preview.countLine(), c.english);
        EXPECT_EQ(preview.naturalSize().height(), AttachmentPreview::kChipHeight);
        EXPECT_LE(preview.naturalSize().width(), AttachmentPreview::kChipMaxWidth);
        AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
        EXPECT_EQ(AttachmentPreview(c.attachment, {}, 120).countLine(), c.chinese);
        // Back to English, because the next case compares its English line first and later tests
        // share the setting.
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
    }
}

TEST(AttachmentPreview, AnImageThatDoesNotDecodeIsAChipThatStillOpensTheViewer) {
    // The content is valid base64 of bytes that are no picture, so it is the reading of the image
    // that fails and not the decoding of the text.
    const Attachment broken(QStringLiteral("broken.png"), QStringLiteral("image/png"),
                            QString::fromLatin1(QByteArray("not a picture").toBase64()));
    AttachmentPreview preview(broken, {broken}, 200);
    EXPECT_TRUE(preview.broken());
    EXPECT_EQ(preview.naturalSize().height(), AttachmentPreview::kChipHeight);
    EXPECT_EQ(preview.countLine(), "") << "no count line under a broken image";
    // Starts at -1, which is no valid index, so the 0 below must have been written by
    // `viewerImages`.
    int start = -1;
    EXPECT_EQ(preview.viewerImages(&start).size(), 1);
    EXPECT_EQ(start, 0);
}

TEST(AttachmentPreview, TheViewerOpensOnTheImagesAmongTheSiblingsAtThisOne) {
    const Attachment text = textOf("x");
    const Attachment first = pngOf(40, 40, "a.png");
    const Attachment second = pngOf(60, 40, "b.png");
    // The start index counts images only: `second` is at 2 among the siblings but at 1 once the
    // text file is left out.
    const std::vector<Attachment> all = {text, first, second};
    AttachmentPreview preview(second, all, 120);
    int start = -1;
    const QList<ViewerImage> images = preview.viewerImages(&start);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].name, "a.png");
    EXPECT_EQ(images[1].name, "b.png");
    EXPECT_EQ(start, 1);
}

TEST(AttachmentPreview, TappingAChipOpensItsTextButAPdfOpensNothing) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A window can be exposed before it is active, so activation is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));

    auto element = std::make_unique<AttachmentPreview>(textOf("first\nsecond"), std::vector<Attachment>{}, 120);
    // The view takes over the element, so this plain pointer is good only while `view` lives.
    // `view` is declared after its parent `window` and so is destroyed first, which keeps the
    // parent from deleting an object on the stack.
    AttachmentPreview *chip = element.get();
    PaintedElementView view(std::move(element), &window);
    view.setGeometry(20, 20, 300, 80);
    view.show();
    // The click is in the view's coordinates, and its height of 30 falls within the chip's 64.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(40, 30));
    ASSERT_TRUE(waitUntil([&] { return chip->textDialog() != nullptr; }));
    // The editor is found by its object name, so renaming it in the dialog breaks this lookup.
    auto *text = chip->textDialog()->findChild<QPlainTextEdit *>(QStringLiteral("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "first\nsecond");
    EXPECT_TRUE(text->isReadOnly());
    // Closes the dialog before the view and window it was opened from go out of scope.
    chip->textDialog()->done(true);

    AttachmentPreview pdf(Attachment::fromBytes("paper.pdf", "%PDF-1.4\n<< /Type /Page >>"), {}, 120);
    pdf.open();
    EXPECT_EQ(pdf.textDialog(), nullptr);
    EXPECT_EQ(pdf.cursorAt(QPoint(20, 20)), std::nullopt) << "a PDF's chip is not a button";
}

TEST(AttachmentPreview, TheComposersRemoveButtonSitsOnTheCorner) {
    int removed = 0;
    // By its shape this picture would be 128 wide, but the composer's size makes it a 64 square;
    // the button then adds 6 at the top and right, giving 70.
    AttachmentPreview preview(pngOf(300, 100), {}, AttachmentPreview::kComposerThumbnail, [&] { ++removed; });
    EXPECT_EQ(preview.naturalSize(), QSize(70, 70)) << "a 64 square and the button's overhang";
    const QRect button = preview.removeRect();
    // `QRect::right()` is the last column inside the rectangle, so 69 is the edge of a width of
    // 70.
    EXPECT_EQ(button.right(), 69);
    EXPECT_EQ(button.top(), 0);
    EXPECT_EQ(preview.toolTipAt(button.center()), "Remove");
    QMouseEvent press(QEvent::MouseButtonPress, button.center(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    preview.mousePress(press, button.center());
    // The press event serves again for the release, and the point is passed beside it. Both land
    // on the button, and the pair must run the action exactly once.
    preview.mouseRelease(press, button.center());
    EXPECT_EQ(removed, 1);
}
