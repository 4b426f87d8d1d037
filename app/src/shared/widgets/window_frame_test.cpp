// The window functions in a program that, like the gallery or a test, has none of the runner's
// entry points: everything works and does nothing.

#include "shared/widgets/window_frame.h"
#include "shared/platform/native_window.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/window_app_bar.h"
#include "shared/widgets/window_buttons_scope.h"
#include "shared/widgets/window_pane_header.h"

#include "testing/wait.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

TEST(WindowFrame, WithoutTheRunnersEntryPointsTheWindowFunctionsDoNothing) {
    bool heard = false;
    QWidget window;
    auto *frame = new WindowFrame(new QLabel(QStringLiteral("content")), &window);
    // A report reaching this listener sets heard, which must still be false after
    // enterFullScreen() below.
    NativeWindow::listen([&heard](bool) { heard = true; });
    window.resize(600, 500);
    window.show();
    // Runs the event loop, so that the frame's zero timer fires and its request to show the window
    // is made before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(frame->fillsScreen());
    EXPECT_FALSE(windowFillsScreen(frame->findChild<QLabel *>()));
    EXPECT_FALSE(runTask(NativeWindow::isFullScreen(), 1000));
    const NativeWindow::ClipboardAttachments clipboard = runTask(NativeWindow::clipboardAttachments(), 1000);
    EXPECT_FALSE(clipboard.paths || clipboard.png);
    runTask(NativeWindow::enterFullScreen(), 1000);
    EXPECT_FALSE(heard);

    // The bar is a child of the frame but not in its layout, so its geometry is set by hand.
    auto *bar = new WindowAppBar(new QLabel(QStringLiteral("Settings")), frame);
    bar->setGeometry(0, 0, 600, WindowAppBar::kHeight);
    // Sent to the bar itself, so it reaches the drag area's double-click handler, which asks for
    // the title bar's action.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(windowButtonsInset(bar), 0);
}

// The widgets nest as page, panel, inner. With no mark the default true holds; a false on the
// panel reaches inner, until inner's own mark, being nearer, overrides it. The page stays true
// because the lookup only goes upwards.
TEST(WindowButtonsScope, TheNearestMarkDecides) {
    QWidget page;
    auto *panel = new QWidget(&page);
    auto *inner = new QWidget(panel);
    EXPECT_TRUE(WindowButtonsScope::applies(inner));
    WindowButtonsScope::set(panel, false);
    EXPECT_FALSE(WindowButtonsScope::applies(inner));
    WindowButtonsScope::set(inner, true);
    EXPECT_TRUE(WindowButtonsScope::applies(inner));
    EXPECT_TRUE(WindowButtonsScope::applies(&page));
}

// Where the bar's title begins: after the leading part and the standard gap, or where the page asks
// when that is further along.
TEST(WindowAppBar, TheTitleStartsAfterTheLeadingPartAndItsGap) {
    // The inset is 0 here, so x follows from the leading part alone. Leading buttons take 52 with
    // no gap after them; a requested start of 80 then adds 28. When both leading buttons and back
    // are set, the back button's 56 does not count.
    struct Case {
        const char *name;
        bool leading;
        bool back;
        std::optional<int> titleStart;
        int x;
    };
    const Case cases[] = {
        {"nothing before it", false, false, std::nullopt, 16},
        {"a back button", false, true, std::nullopt, 72},
        {"leading buttons", true, false, std::nullopt, 52},
        {"leading buttons win over back", true, true, std::nullopt, 52},
        {"lined up with the content", false, true, 120, 120},
        {"asked for less room than the gap", false, true, 60, 72},
        {"lined up after leading buttons", true, false, 80, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bar becomes the parent of the label and the button, so both are deleted with it at
        // the end of each turn.
        WindowAppBar bar(new QLabel(QStringLiteral("Title")));
        if (c.leading)
            bar.setLeading({new IconButton(0xE043, QStringLiteral("More"))});
        bar.setCanGoBack(c.back);
        bar.setTitleStart(c.titleStart);
        bar.resize(500, WindowAppBar::kHeight);
        bar.show();
        // The layout positions its children only once it is activated, so the label's x() means
        // nothing before this.
        QApplication::processEvents();
        EXPECT_EQ(bar.titleX(), c.x);
        // Checks the real position as well as the computed one, since relayout() reaches it by
        // adding up spacings and button widths.
        EXPECT_EQ(bar.findChild<QLabel *>()->x(), c.x);
        EXPECT_EQ(bar.height(), 52);
    }
}

// The title ignores its own width hint, so it gives up space and the action keeps its full size
// inside the 260 px.
TEST(WindowPaneHeader, ALongTitleStaysOnOneLineBesideTheActions) {
    WindowPaneHeader header(QStringLiteral("A very long title of a pane that cannot possibly fit in the header"));
    auto *action = new IconButton(0xE043, QStringLiteral("More"));
    header.setActions({action});
    header.resize(260, WindowPaneHeader::kHeight);
    header.show();
    QApplication::processEvents();
    EXPECT_EQ(header.height(), 52);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: 260 less the
    // margin of 8 ends at pixel 251.
    EXPECT_EQ(action->geometry().right(), 260 - 8 - 1);
    EXPECT_TRUE(action->isVisible());
}

}  // namespace
}  // namespace pelto
