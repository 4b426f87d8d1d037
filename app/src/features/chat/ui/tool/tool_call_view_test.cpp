// The card driven as a user drives it: clicks on its header and its answer buttons in a real
// widget. With PELTO_TOOLCARD_SHOTS naming a folder (under Xvfb), also pictures of sample cards in
// both languages and both themes, for looking at.
#include "features/chat/ui/tool/tool_call_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_call_samples.h"

#include "features/chat/ui/tool/tool_approval_block.h"
#include "features/chat/ui/tool/tool_call_details.h"
#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_images.h"
#include "features/git/diff_view.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

namespace pelto {
namespace {

using Kind = ToolCallStatus::Kind;

using testing_calls::callOf;

// A card in its own widget at a fixed width, measured again after every change.
struct Shown {
    // Shows the card at once and waits until its window is exposed. The wait is an EXPECT because
    // the ASSERT macros return from the function, which a constructor does not allow.
    explicit Shown(ToolCallViewInputs inputs, int width = 700) {
        auto card = std::make_unique<ToolCallView>(std::move(inputs));
        // Taken before the move, which leaves card empty. The widget owns the card from then on,
        // so view must not be used after the widget is gone.
        view = card.get();
        widget = std::make_unique<PaintedElementView>(std::move(card));
        widget->resize(width, widget->heightForWidth(width));
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    void click(QPoint at) {
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, at);
        QTest::qWait(20);  // the card answers after the click's event
        // Opening or closing changes the card's height, and the fixed-width widget would otherwise
        // keep the old one. Measuring again also lays out the new parts, which inPart needs for
        // their tops.
        widget->resize(widget->width(), widget->heightForWidth(widget->width()));
    }
    // The point is (40, 25). The 8 + 1 is the same 9 that inPart adds above the column, so a click
    // lands 16 below the column's top.
    QPoint headerPoint() const { return {40, 8 + 1 + 16}; }
    // The centre of a part of the card's column, in the widget's coordinates.
    QPoint inPart(const PaintedElement *part, QPoint at) const {
        // Parts are matched by address and only among the column's direct parts. Pass a pointer
        // read from the view after the last click or update, since a rebuild may have replaced the
        // part.
        for (std::size_t i = 0; i < view->column().count(); ++i)
            if (view->column().at(i) == part)
                return QPoint(1, 9 + view->column().topOf(i)) + at;
        // Marks the test as failed but lets it run on with the point (0, 0). ADD_FAILURE works in
        // a function that returns a value, where ASSERT and FAIL do not compile.
        ADD_FAILURE() << "no such part";
        return {};
    }

    ToolCallView *view = nullptr;
    std::unique_ptr<PaintedElementView> widget;
};

// One kept, one removed and one added line, which gives the two old and two new lines that the
// hunk header announces.
const QString kDiff = QStringLiteral("--- a/a.txt\n+++ b/a.txt\n@@ -1,2 +1,2 @@\n keep\n-old\n+new\n");

// The same edit goes through three states: done, where opening gives the diff alone; failed, where
// it gives the diff and the error; and a running command without progress, which has nothing to
// open.
TEST(ToolCallViewTest, OpensByItsHeaderAndShowsTheDiffOrWhatFailed) {
    const ToolCall done = callOf("editFile", {{"path", "a.txt"}}, Json{{"ok", true}}, kDiff);
    // The inputs hold a bare pointer to the call, so each call here is declared before its card
    // and outlives it.
    Shown card({&done, {Kind::done, nullptr, std::nullopt}});
    EXPECT_EQ(card.view->diff(), nullptr);
    EXPECT_FALSE(card.view->header()->inputs().status.text);  // the check mark
    card.click(card.headerPoint());
    ASSERT_TRUE(card.view->expanded());
    EXPECT_NE(card.view->diff(), nullptr);
    EXPECT_TRUE(card.view->outputText().isEmpty());  // a successful edit shows its diff alone
    card.click(card.headerPoint());
    EXPECT_FALSE(card.view->expanded());

    const ToolCall failed = callOf("editFile", {{"path", "a.txt"}}, Json{{"error", "Disk full"}}, kDiff);
    Shown broken({&failed, {Kind::failed, nullptr, QStringLiteral("Disk full")}});
    // Closed, a failed card already tells its state in the header by a text, where the finished
    // one has none.
    EXPECT_EQ(broken.view->header()->inputs().status, (ToolCallStatusMark{"Failed", true, false}));
    broken.click(broken.headerPoint());
    EXPECT_NE(broken.view->diff(), nullptr);
    EXPECT_EQ(broken.view->outputText(), "Disk full");

    // Nothing to open: no chevron, and a click changes nothing.
    const ToolCall running = callOf("runTerminalCommand", {{"command", "make"}});
    Shown busy({&running, {Kind::running, nullptr, std::nullopt}});
    EXPECT_FALSE(busy.view->header()->inputs().expanded);
    busy.click(busy.headerPoint());
    EXPECT_FALSE(busy.view->expanded());
}

TEST(ToolCallViewTest, ShowsTheLastLinesOfARunningCallsProgress) {
    // Not const, because the test changes the progress of this very object later and hands it to
    // the card again.
    ToolCall running = callOf("runTerminalCommand", {{"command", "make"}});
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("step %1").arg(i);
    running.progress = lines.join(u'\n');
    Shown card({&running, {Kind::running, nullptr, std::nullopt}});
    // Of 20 lines, mid(12) skips "step 1" to "step 12" and leaves the last eight, "step 13" to
    // "step 20".
    EXPECT_EQ(card.view->progressText(), lines.mid(12).join(u'\n'));
    running.progress = QStringLiteral("  \n ");
    // The call has the same address as before, so comparing pointers would find no change. The
    // card has to compare with its own copy of the call to notice the new progress. Progress of
    // blanks and line breaks counts as none.
    card.view->update({&running, {Kind::running, nullptr, std::nullopt}});
    EXPECT_TRUE(card.view->progressText().isEmpty());
}

// Covers the way from a button to onAnswer, and which card carries the buttons when a call wraps a
// subagent's call.
TEST(ToolCallViewTest, AnswersFromItsButtonsAfterTheClick) {
    const ToolCall waiting = callOf("editFile", {{"path", "/p/a.txt"}}, std::nullopt, kDiff);
    std::vector<ToolAnswer> answers;
    ToolCallViewInputs inputs{&waiting, {Kind::waitingForConfirmation, nullptr, std::nullopt}};
    inputs.projectFolder = QStringLiteral("/p");
    inputs.titleFolder = QStringLiteral("/p");
    // The callback holds answers by reference, so the vector is declared before the card that may
    // call it.
    inputs.onAnswer = [&](ToolAnswer answer) { answers.push_back(answer); };
    Shown card(inputs);
    const ToolApprovalBlock *block = card.view->approval();
    ASSERT_NE(block, nullptr);
    // The path /p/a.txt is asked about as a.txt, because it lies in the folder /p given above.
    EXPECT_EQ(block->question(), "Make this change to a.txt?");
    EXPECT_NE(card.view->diff(), nullptr);  // a change under review shows its diff unopened
    EXPECT_FALSE(card.view->header()->inputs().expanded);
    ASSERT_EQ(block->buttons().size(), 3u);
    // The last button allows and the first declines. They are clicked in that order, so the
    // expected list below starts with allow.
    card.click(card.inPart(block, block->buttons().back().rect().center()));
    // The block is read from the view again, because answering may rebuild the card and leave the
    // earlier pointer dangling.
    card.click(card.inPart(card.view->approval(), card.view->approval()->buttons().front().rect().center()));
    EXPECT_EQ(answers, (std::vector<ToolAnswer>{ToolAnswer::allow, ToolAnswer::decline}));

    // A subagent's waiting call is answered on its own nested card.
    ToolCall outer = callOf("task", {{"description", "Fix it"}});
    // The nested call is a shared copy that outer keeps alive. Both cards belong to a waiting
    // call, but the outer one must show no answers of its own, or the same question would be asked
    // twice.
    outer.subCall = std::make_shared<const ToolCall>(waiting);
    Shown nested({&outer, {Kind::waitingForConfirmation, nullptr, std::nullopt}});
    EXPECT_EQ(nested.view->approval(), nullptr);
    ASSERT_NE(nested.view->subCard(), nullptr);
    EXPECT_NE(nested.view->subCard()->approval(), nullptr);
}

// Turns the wheel one notch over a point of the widget; true when the widget used it.
bool turnWheel(QWidget *widget, QPoint at, QPoint angle) {
    // The empty third argument is the pixel delta, so the card sees a plain mouse wheel that
    // reports angles alone.
    QWheelEvent event(at, widget->mapToGlobal(at), {}, angle, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the accepted flag can be read straight
    // after. A posted event would not have been handled yet.
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

QString linesOf(int count, const QString &pattern) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << pattern.arg(i);
    return lines.join(u'\n');
}

TEST(ToolCallViewTest, LongOutputAndDiffsScrollInsideBoxesOfBoundedHeight) {
    // Qt counts wheel turns in eighths of a degree, and a common notch of 15 degrees is 120. A
    // negative y turns towards the user, which scrolls down.
    const QPoint down(0, -120), up(0, 120);
    const ToolCall made = callOf("runTerminalCommand", {{"command", "make"}},
                                 Json{{"stdout", linesOf(100, QStringLiteral("line %1")).toStdString()}});
    Shown card({&made, {Kind::done, nullptr, std::nullopt}});
    card.click(card.headerPoint());
    ToolCallDetails *box = card.view->outputBox();
    ASSERT_NE(box, nullptr);
    // The box is 2 narrower than the card, one pixel on each side; the left one is the 1 that
    // inPart adds to x.
    EXPECT_EQ(box->heightForWidth(700 - 2), ToolCallDetails::kMostHeight);
    // The wheel scrolls the box; at its top the box lets the wheel go on to what holds the card.
    const QPoint inside = card.inPart(box, QPoint(200, 100));
    EXPECT_FALSE(turnWheel(card.widget.get(), inside, up));
    EXPECT_TRUE(turnWheel(card.widget.get(), inside, down));
    // One notch of 120 moves the content by 60 pixels. The first turn, up, must have left the
    // offset at 0 for this to hold.
    EXPECT_EQ(box->scroller().offset(), 60);
    // The ASSERT also ends the loop: if the box refused a turn before its end, the offset would
    // stop growing and the test would never finish.
    while (box->scroller().offset() < box->scroller().range())
        ASSERT_TRUE(turnWheel(card.widget.get(), inside, down));
    EXPECT_FALSE(turnWheel(card.widget.get(), inside, down)) << "at its end";

    // Dragging the thumb at the right edge scrolls it back.
    const QPointF thumb = box->scroller().thumb(box->scrollTrack()).center();
    const QPoint grip = card.inPart(box, thumb.toPoint());
    QTest::mousePress(card.widget.get(), Qt::LeftButton, {}, grip);
    // The pointer goes 400 up from the grip, and the offset has to stop at 0 instead of going
    // below it.
    QTest::mouseMove(card.widget.get(), grip - QPoint(0, 400));
    QTest::mouseRelease(card.widget.get(), Qt::LeftButton, {}, grip - QPoint(0, 400));
    EXPECT_EQ(box->scroller().offset(), 0);

    // Short output keeps its own height.
    const ToolCall small = callOf("runTerminalCommand", {{"command", "ls"}}, Json{{"stdout", "a\nb"}});
    Shown brief({&small, {Kind::done, nullptr, std::nullopt}});
    brief.click(brief.headerPoint());
    ASSERT_NE(brief.view->outputBox(), nullptr);
    EXPECT_LT(brief.view->outputBox()->heightForWidth(700 - 2), 100);
    EXPECT_FALSE(brief.view->outputBox()->scroller().scrollable());

    // A diff under review gets a box of 360; built again (another layout) it stays where it was.
    const QString diff = QStringLiteral("--- a/a.txt\n+++ b/a.txt\n@@ -0,0 +1,200 @@\n") +
                         linesOf(200, QStringLiteral("+added %1")) + u'\n';
    // No output yet, so the diff is that of a change still waiting for its answer, and its box
    // shows without a click on the header.
    const ToolCall edit = callOf("editFile", {{"path", "/p/a.txt"}}, std::nullopt, diff);
    ToolCallViewInputs inputs{&edit, {Kind::waitingForConfirmation, nullptr, std::nullopt}};
    inputs.onAnswer = [](ToolAnswer) {};
    Shown review(inputs);
    ToolCallDetails *diffBox = review.view->diffBox();
    ASSERT_NE(diffBox, nullptr);
    EXPECT_EQ(diffBox->heightForWidth(700 - 2), ToolCallDetails::kMostDiffHeight);
    EXPECT_TRUE(turnWheel(review.widget.get(), review.inPart(diffBox, QPoint(300, 200)), down));
    inputs.diffLayout = DiffLayout::split;
    // The other layout makes update build the card again. The scroll offset of the one notch
    // above, 60, has to be carried over to the rebuilt box.
    review.view->update(inputs);
    ASSERT_NE(review.view->diffBox(), nullptr);
    // Lays out the rebuilt card before the offset is read, so that the check covers what a
    // measured card shows and not a box without a size.
    review.view->heightForWidth(700);
    EXPECT_EQ(review.view->diffBox()->scroller().offset(), 60);
}

TEST(ToolCallViewTest, OffersAProjectRuleOnlyInAFolderOfTheChatsOwn) {
    const ToolCall command = callOf("runTerminalCommand", {{"command", "npm test"}});
    // Counts buttons in place of looking for the rule's label, so it holds in either language. A
    // card without the rule has three buttons, as the edit in the answer test does.
    auto ruleOffered = [&](const std::optional<QString> &folder) {
        ToolCallViewInputs inputs{&command, {Kind::waitingForConfirmation, nullptr, std::nullopt}};
        inputs.projectFolder = folder;
        inputs.onAnswer = [](ToolAnswer) {};
        // Needs no widget: the approval block exists as soon as the card is constructed, and
        // nothing is painted or clicked here.
        ToolCallView card(inputs);
        // Decline, the rule, in this chat, run.
        return card.approval()->buttons().size() == 4;
    };
    EXPECT_TRUE(ruleOffered(QStringLiteral("/work/app")));
    EXPECT_FALSE(ruleOffered(std::nullopt));
    // A chat without a folder runs its commands in the home folder, which is no project to keep a
    // rule in: the question names the folder, the rule is not offered.
    const QString home = QDir::homePath();
    EXPECT_FALSE(ruleOffered(home));
    ToolCallViewInputs inputs{&command, {Kind::waitingForConfirmation, nullptr, std::nullopt}};
    inputs.projectFolder = home;
    ToolCallView card(inputs);
    // Compares with the localized text for the same folder, so the check fails if the question
    // leaves the home folder out.
    EXPECT_EQ(card.approval()->question(), AppLocalizations::current().toolAskRunIn(home));
}

// A picture as a tool's output carries it: a PNG in a data address.
QString pngAddress(QSize size, QColor colour) {
    // Draws a white diagonal on a plain colour. The colour identifies the picture when a test
    // reads a pixel back, as long as that pixel keeps clear of the line.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawLine(QPoint(0, 0), QPoint(size.width(), size.height()));
    // Ends painting before the image is saved, so the picture is complete and no longer in use by
    // the painter.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

Json threeScreenshots() {
    // The outer list holds pairs that begin with a string, so it becomes an object; the inner list
    // of three plain strings becomes an array. The sizes differ on purpose in shape: wide, tall
    // and very wide.
    return Json{{"ok", true},
                {"mediaData",
                 {pngAddress({640, 400}, QColor(0x2E, 0x6F, 0xD8)), pngAddress({300, 500}, QColor(0x3F, 0xA3, 0x5B)),
                  pngAddress({800, 300}, QColor(0xC2, 0x5B, 0x2A))}}};
}

TEST(ToolCallViewTest, ShowsTheImagesOfItsOutputOnceOpened) {
    const ToolCall shot = callOf("browser", {{"action", "screenshot"}}, threeScreenshots());
    Shown card({&shot, {Kind::done, nullptr, std::nullopt}});
    EXPECT_EQ(card.view->images(), nullptr);
    card.click(card.headerPoint());
    const ToolCallImages *images = card.view->images();
    ASSERT_NE(images, nullptr);
    // The pictures share this height whatever their own: 400, 500 and 300 pixels in the sample.
    EXPECT_EQ(images->imageHeight(), 132);
    ASSERT_EQ(images->images().size(), 3u);
    EXPECT_TRUE(images->images()[1].name.endsWith("(2/3)"));
    // The pictures are decoded after the card has opened, so the test runs the event loop until
    // all three are there. Checking at once would depend on timing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return images->decoded(0) && images->decoded(1) && images->decoded(2); }));
    EXPECT_FALSE(images->broken(2));
    // A picture that arrives is painted: the card measures its box again.
    card.widget->resize(card.widget->width(), card.widget->heightForWidth(card.widget->width()));
    // inPart knows direct parts of the column alone, so the point is given relative to the
    // column's last part, which holds the pictures.
    const PaintedElement *box = card.view->column().at(card.view->column().count() - 1);
    const QImage painted = card.widget->grab().toImage();
    // The point is (20, 20) inside the first picture, which starts at (12, 9) in the box. At a
    // height of 132 the 640 by 400 picture is about 211 wide, and its white diagonal passes x = 20
    // near y = 12, so (20, 20) shows plain blue.
    EXPECT_EQ(painted.pixelColor(card.inPart(box, QPoint(12 + 20, 9 + 20))), QColor(0x2E, 0x6F, 0xD8));

    // An image read is shown under the message, not in its card.
    const ToolCall read = callOf("readFile", {{"path", "/tmp/shot.png"}}, threeScreenshots());
    Shown readCard({&read, {Kind::done, nullptr, std::nullopt}});
    readCard.click(readCard.headerPoint());
    EXPECT_EQ(readCard.view->images(), nullptr);
}

// Sample cards for looking at.
std::vector<std::pair<QString, ToolCall>> sampleCalls(bool chinese) {
    // The hunk header promises 2499 new lines, and the loop below has to add exactly as many.
    QString longDiff = QStringLiteral("--- /dev/null\n+++ b/long.txt\n@@ -0,0 +1,2499 @@\n");
    for (int i = 1; i <= 2499; ++i)
        longDiff += QStringLiteral("+line %1 of a long generated file\n").arg(i);
    // Mixes wide characters, Latin text, tabs and an empty context line, to show how columns line
    // up. The lines add up to the header's four old and five new ones.
    const QString cjkDiff = QStringLiteral(
        "--- a/docs/說明.md\n+++ b/docs/說明.md\n@@ -1,4 +1,5 @@\n # 使用說明\n-這個工具會讀取設定檔。\n"
        "+這個工具會讀取設定檔，並在啟動時檢查格式。\n \n-\t縮排的舊行\n+\t縮排的新行\n+新增的一行：漢字と English\n");
    const QString patchDiff = QStringLiteral(
        "diff --git a/src/new_parser.cpp b/src/new_parser.cpp\nnew file mode 100644\n--- /dev/null\n"
        "+++ src/new_parser.cpp\n@@ -0,0 +1,3 @@\n+#include \"parser.h\"\n+\n+int parse() { return 0; }\n"
        "diff --git a/src/old_parser.cpp b/src/old_parser.cpp\ndeleted file mode 100644\n"
        "--- src/old_parser.cpp\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-int parse_old();\n-// gone\n");
    // The patch as the tool receives it, naming the same two files as the diff above.
    const QString patchText = QStringLiteral(
        "*** Begin Patch\n*** Add File: src/new_parser.cpp\n+x\n"
        "*** Delete File: src/old_parser.cpp\n*** End Patch");
    const QString folder = chinese ? QStringLiteral("/home/me/專案") : QStringLiteral("/home/me/project");
    // The names steer the pictures too: "approval" at the start makes a card wait for an answer,
    // and SampleCards picks the width and the failed state by name. Each name is also part of a
    // file name, so it has to be unique.
    return {
        {"approval-reads", callOf("readFile", {{"path", "/home/me/.ssh/config"}})},
        {"approval-changes",
         callOf("editFile", {{"path", (folder + "/docs/說明.md").toStdString()}}, std::nullopt, cjkDiff)},
        {"approval-reaches-out",
         callOf("runTerminalCommand", {{"command", "git push origin main"}, {"unsandboxed", true}})},
        {"cjk-diff",
         callOf("editFile", {{"path", (folder + "/docs/說明.md").toStdString()}}, Json{{"ok", true}}, cjkDiff)},
        {"long-diff",
         callOf("writeFile", {{"path", (folder + "/long.txt").toStdString()}}, Json{{"ok", true}}, longDiff)},
        {"patch-new-and-deleted",
         callOf("applyPatch", {{"patch", patchText.toStdString()}}, Json{{"ok", true}}, patchDiff)},
        {"three-images", callOf("browser", {{"action", "screenshot"}}, threeScreenshots())},
        {"command-output",
         callOf("runTerminalCommand", {{"command", "make test"}},
                Json{{"stdout", "ctest: 42 tests passed\n"}, {"stderr", "warning: slow test\n"}, {"exitCode", 2}})},
    };
}

TEST(ToolCallViewShots, SampleCards) {
    const QString folder = qEnvironmentVariable("PELTO_TOOLCARD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELTO_TOOLCARD_SHOTS names no folder";
    QDir().mkpath(folder);
    // Two languages, two themes and two layouts give 8 rounds of 8 cards, 64 pictures in all, plus
    // one of the end for each card that is too tall.
    for (const bool chinese : {false, true})
        for (const bool dark : {false, true})
            for (const DiffLayout layout : {DiffLayout::unified, DiffLayout::split}) {
                // Language and theme apply to the whole program, so they are set before the
                // round's cards are built and painted.
                AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                      : AppLocalizations::Language::english);
                AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
                const QString suffix = QStringLiteral("-%1-%2-%3.png")
                                           .arg(chinese ? "zh" : "en", dark ? "dark" : "light",
                                                layout == DiffLayout::split ? "split" : "unified");
                const QString project = chinese ? QStringLiteral("/home/me/專案") : QStringLiteral("/home/me/project");
                // The list returned here lives until the loop ends, so the address of call that
                // each card keeps stays valid while the card exists.
                for (const auto &[name, call] : sampleCalls(chinese)) {
                    const bool asks = name.startsWith("approval");
                    ToolCallViewInputs inputs{&call, {asks ? Kind::waitingForConfirmation : Kind::done, nullptr, {}}};
                    inputs.projectFolder = project;
                    inputs.titleFolder = project;
                    inputs.diffLayout = layout;
                    inputs.onAnswer = [](ToolAnswer) {};
                    inputs.setDiffLayout = [](DiffLayout) {};
                    if (name == u"command-output")
                        inputs.status.kind = Kind::failed;
                    const int width = name == u"long-diff" || name == u"cjk-diff" ? 900 : 640;
                    Shown card(inputs, width);
                    // Waiting cards are pictured as they first appear; the others have to be
                    // opened to show their content.
                    if (!asks)
                        card.click(card.headerPoint());
                    if (const ToolCallImages *images = card.view->images())
                        EXPECT_TRUE(QTest::qWaitFor([&] { return images->decoded(0) && images->decoded(2); }));
                    // Pictures that were decoded in the meantime can change the height, so the
                    // card is measured again before the frame takes its size.
                    card.widget->resize(width, card.widget->heightForWidth(width));
                    QWidget frame;
                    frame.setAutoFillBackground(true);
                    QPalette palette = frame.palette();
                    palette.setColor(QPalette::Window, AppTheme::current().scheme().surface);
                    frame.setPalette(palette);
                    // The frame shows at most the top 900 pixels of a card, with a margin of 16 at
                    // the sides and 8 above and below.
                    const int height = std::min(card.widget->height(), 900);
                    frame.resize(width + 32, height + 16);
                    card.widget->setParent(&frame);
                    card.widget->move(16, 8);
                    // setParent hides a widget, so the card has to be shown again inside the
                    // frame.
                    card.widget->show();
                    frame.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
                    frame.grab().save(folder + u'/' + name + suffix);
                    if (card.widget->height() > height)  // the end of a long card, with its note
                        card.widget->grab(QRect(0, card.widget->height() - 260, width, 260))
                            .save(folder + u'/' + name + QStringLiteral("-end") + suffix);
                    // A QWidget deletes its children, and the frame is destroyed before the card.
                    // Taking the card out leaves its unique_ptr as the sole owner; otherwise it
                    // would be deleted twice.
                    card.widget->setParent(nullptr);
                }
            }
    // Puts the shared language and theme back to English and light, so that later tests in the
    // same process do not see the last round's.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
}

}  // namespace
}  // namespace pelto
